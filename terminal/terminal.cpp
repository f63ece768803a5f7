#include "terminal/terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
// term.h names every capability as a macro; these clash with ours.
#undef tone
#undef beep

#include "record/cp437.hpp"
#include "record/error.hpp"
#include "terminal/row_insertion.hpp"
#include "terminal/size_notice.hpp"
#include "terminal/video_attributes.hpp"

namespace rec {
namespace {

// Esc must act at once, yet the bytes of one key's sequence arrive together.
constexpr int kEscapeDelayMs = 25;

// The PC's timer clock: the console's tone generator takes a pitch as this
// divided by the frequency, as the PC's speaker did.
constexpr int kTimerHertz = 1193180;

volatile sig_atomic_t g_resized = 0;
// What the signal handlers need to give the terminal back; set up once the
// terminal is taken, read only by the handlers.
struct termios g_shell_modes;
bool g_have_shell_modes = false;
char g_restore_sequence[256];
size_t g_restore_length = 0;

// A resize that comes after present() looked and before the wait for a key
// began would go unseen until the next key: the handler also writes a byte
// here, and the wait watches this pipe beside the keyboard.
int g_resize_pipe[2] = {-1, -1};

void on_resize(int) {
  g_resized = 1;
  if (g_resize_pipe[1] >= 0) {
    const int saved = errno;
    ssize_t ignored = ::write(g_resize_pipe[1], "r", 1);
    (void)ignored;
    errno = saved;
  }
}

void on_terminate(int sig) {
  if (g_restore_length) {
    ssize_t ignored = ::write(STDOUT_FILENO, g_restore_sequence, g_restore_length);
    (void)ignored;
  }
  if (g_have_shell_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_modes);
  ::_exit(128 + sig);
}

// Padding ("$<5>" in vt100's descriptions) is a delay that only tputs
// makes; in the strings written here directly it would arrive as text.
std::string without_padding(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.substr(i, 2) == "$<") {
      const size_t end = s.find('>', i + 2);
      if (end != std::string_view::npos &&
          s.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") == std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return without_padding(s);
}

const int kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Box characters fall back to the terminal's line-drawing set, and other
// bytes to a plain ASCII look-alike, where the locale is not UTF-8.
chtype fallback(unsigned char b) {
  if (b >= 32 && b < 127) return b;
  switch (b) {
    case 179: case 186: case 180: case 185: case 181: case 182: case 183: case 184: case 187: case 188:
    case 189: case 190: case 191: case 192: case 193: case 194: case 195: case 196: case 197: case 198:
    case 199: case 200: case 201: case 202: case 203: case 204: case 205: case 206: case 207: case 208:
    case 209: case 210: case 211: case 212: case 213: case 214: case 215: case 216: case 217: case 218:
      break;
    case 176: case 177: case 178: return ACS_CKBOARD;
    case 219: return ACS_BLOCK;
    case 0: case 255: return ' ';
    case 24: case 30: return '^';
    case 25: case 31: return 'v';
    case 16: case 26: return '>';
    case 17: case 27: return '<';
    case 4: return ACS_DIAMOND;
    case 248: return ACS_DEGREE;
    case 241: return ACS_PLMINUS;
    case 250: case 249: case 7: return ACS_BULLET;
    default: return '?';
  }
  // Single and double lines both map to the single set.
  switch (b) {
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 218: case 201: case 213: case 214: return ACS_ULCORNER;
    case 191: case 187: case 183: case 184: return ACS_URCORNER;
    case 192: case 200: case 211: case 212: return ACS_LLCORNER;
    case 217: case 188: case 189: case 190: return ACS_LRCORNER;
    case 195: case 204: case 198: case 199: return ACS_LTEE;
    case 180: case 185: case 181: case 182: return ACS_RTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    default: return ACS_PLUS;
  }
}

}  // namespace

Terminal::Terminal(Screen& screen) : screen_(screen) {
  const std::string restore = probe();
  catch_signals(restore);
  enter_modes();
  start_colours();
}

std::string Terminal::probe() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) throw TerminalUnusable("standard input and output must be a terminal");
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') throw TerminalUnusable("TERM is not set");
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) throw TerminalUnusable(std::string("unknown terminal type '") + term + "'");
  const bool addressable = !capability("cup").empty() && !capability("clear").empty();
  linux_console_ = std::string(term) == "linux";
  const std::string ss = capability("Ss");
  const std::string name = term;
  const bool decscusr = !ss.empty() || name.rfind("xterm", 0) == 0 || name.rfind("tmux", 0) == 0 ||
                        name.rfind("screen", 0) == 0 || name.rfind("rxvt", 0) == 0 || name.rfind("vte", 0) == 0 ||
                        name.rfind("gnome", 0) == 0 || name.rfind("alacritty", 0) == 0 || name.rfind("foot", 0) == 0;
  if (linux_console_) {
    shape_overwrite_ = "\033[?2c";
    shape_insert_ = "\033[?4c";
    shape_reset_ = "\033[?0c";
  } else if (decscusr) {
    shape_overwrite_ = "\033[4 q";  // underline
    shape_insert_ = "\033[2 q";     // block
    // The terminal's own default, which the user may have set; "Se" is a
    // steady block in most descriptions, the very shape of insert mode.
    shape_reset_ = "\033[0 q";
  }
  std::string restore = capability("sgr0") + capability("op") + capability("cnorm") + capability("rmcup") + shape_reset_;
  del_curterm(cur_term);
  if (!addressable) throw TerminalUnusable(std::string("terminal type '") + term + "' cannot place the cursor");

  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  return restore;
}

void Terminal::catch_signals(const std::string& restore) {
  if (::tcgetattr(STDIN_FILENO, &g_shell_modes) == 0) g_have_shell_modes = true;
  g_restore_length = std::min(restore.size(), sizeof g_restore_sequence);
  std::memcpy(g_restore_sequence, restore.data(), g_restore_length);

  // Our handlers first, so that ncurses leaves these signals to us.
  struct sigaction sa {};
  sa.sa_handler = on_terminate;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::sigaction(sig, &sa, nullptr);
  sa.sa_handler = on_resize;
  if (g_resize_pipe[0] < 0 && ::pipe2(g_resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_resize_pipe[0] = g_resize_pipe[1] = -1;
  ::sigaction(SIGWINCH, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void Terminal::enter_modes() {
  ESCDELAY = kEscapeDelayMs;
  if (newterm(nullptr, stdout, stdin) == nullptr)
    throw TerminalUnusable(std::string("cannot start terminal '") + std::getenv("TERM") + "'");
  active_ = true;
  const auto one = [](const char* single, const char* counted) {
    const std::string s = capability(single);
    if (!s.empty()) return s;
    const std::string c = capability(counted);
    return c.empty() ? c : std::string(tiparm(c.c_str(), 1));
  };
  insert_one_ = one("ich1", "ich");
  delete_one_ = one("dch1", "dch");
  address_ = capability("cup");
  keep_ = capability("sc");
  give_back_ = capability("rc");
  own_colours_ = capability("sgr0") + capability("op");
  if (keep_.empty() || give_back_.empty() || capability("el").empty() || capability("ed").empty()) keep_.clear();
  right_ = capability("cuf");
  left_ = capability("cub");
  raw();
  noecho();
  nonl();
  // keypad stays off, as curses starts it: switching it sends and flushes
  // at once, a write of its own before the first frame.
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  come_back_once();
}

// Until curses has once come back from endwin, it flushes its output at
// every cursor movement, which sends a frame in dozens of writes; from then
// on a frame goes out in as few writes as its buffer allows. Coming back
// before colours are started sends no palette reset. On the way curses
// would leave the alternate screen and enter it again, a flash of the
// screen below (at every hand-over, the screen of the program before): the
// two capabilities are emptied in curses' own copy of the terminal's
// description meanwhile, so that it sends neither. The cursor is hidden
// after: before, endwin would show it again for a moment.
void Terminal::come_back_once() {
  const auto silenced = [](const char* name) -> std::pair<char*, char> {
    char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1) || *s == '\0') return {nullptr, '\0'};
    const char first = *s;
    *s = '\0';
    return {s, first};
  };
  const auto enter = silenced("smcup");
  const auto leave = silenced("rmcup");
  endwin();
  refresh();
  if (enter.first) *enter.first = enter.second;
  if (leave.first) *leave.first = leave.second;
  curs_set(0);
}

void Terminal::start_colours() {
  if (has_colors()) {
    start_color();
    sixteen_colours_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    // The forms' black on light grey is pair 0, the colours curses returns
    // to after every update: typing in a field then sends no colour at all.
    assume_default_colors(COLOR_BLACK, COLOR_WHITE);
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < (sixteen_colours_ ? 16 : 8); ++fg) {
        const short pair = pair_of(fg, bg);
        if (pair > 0 && pair < COLOR_PAIRS)
          init_pair(pair, static_cast<short>(kCursesColour[fg % 8] + (fg >= 8 && sixteen_colours_ ? 8 : 0)),
                    static_cast<short>(kCursesColour[bg]));
      }
  }
}

short Terminal::pair_of(int fg, int bg) const {
  if (fg == kFormFg && bg == kFormBg) return 0;
  if (sixteen_colours_) return static_cast<short>(1 + bg * 16 + fg);
  // 64 pairs: the form's slot and pair 0's are swapped.
  return static_cast<short>((bg * 8 + fg % 8) ^ (kFormBg * 8 + kFormFg));
}

Terminal::~Terminal() { restore(); }

void Terminal::restore() {
  if (!active_) return;
  present();
  if (!shape_reset_.empty() && shown_shape_ != CursorShape::terminal_default) {
    putp(shape_reset_.c_str());
    shown_shape_ = CursorShape::terminal_default;
  }
  endwin();
  std::fflush(stdout);
  active_ = false;
  g_restore_length = 0;
}

void Terminal::put_cell(int row, int column) {
  const Cell& c = screen_.at(row, column);
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (has_colors()) {
    pair = pair_of(c.fg, c.bg);
    if (c.fg >= 8 && !sixteen_colours_) attrs |= A_BOLD;
  } else {
    const VideoAttributes video = video_attributes(c.fg, c.bg);
    if (video.reverse) attrs |= A_REVERSE;
    // Underline stands in where the terminal has no bold.
    if (video.bold) attrs |= (termattrs() & A_BOLD) ? A_BOLD : A_UNDERLINE;
  }
  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(c.ch)), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvadd_wch(row - 1, column - 1, &cell);
  } else {
    mvaddch(row - 1, column - 1, fallback(c.ch) | attrs | COLOR_PAIR(pair));
  }
}

// Curses knows only one idea of the terminal's colours, and pair 0 is the
// forms' grey (see start_colours): the cells of a window wider or taller than
// the screen are cleared in the terminal's own colours behind its back. Curses
// never writes there, so they stay until a whole frame is sent again.
void Terminal::paint_beyond_the_screen() {
  if (COLS <= Screen::kColumns && LINES <= Screen::kRows) return;
  std::string sent;
  if (COLS > Screen::kColumns)
    for (int r = 0; r < std::min(LINES, Screen::kRows); ++r) sent += tiparm(address_.c_str(), r, Screen::kColumns) + capability("el");
  if (LINES > Screen::kRows) sent += tiparm(address_.c_str(), Screen::kRows, 0) + capability("ed");
  sent = in_own_colours(sent);
  std::fwrite(sent.data(), 1, sent.size(), stdout);
  std::fflush(stdout);
}

// The bytes in the terminal's own colours, the cursor and curses' colours
// given back after them.
std::string Terminal::in_own_colours(const std::string& sent) const {
  if (keep_.empty()) return {};
  return keep_ + own_colours_ + sent + give_back_;
}

void Terminal::show_cursor_shape() {
  const Cursor& cur = screen_.cursor();
  if (!cur.visible || shape_reset_.empty()) return;
  // Scan lines 6-7 are the overwrite underline; a taller cursor is insert.
  const CursorShape wanted = cur.start >= 5 ? CursorShape::overwrite : CursorShape::insert;
  if (wanted == shown_shape_) return;
  putp((wanted == CursorShape::overwrite ? shape_overwrite_ : shape_insert_).c_str());
  std::fflush(stdout);
  shown_shape_ = wanted;
}

bool Terminal::present() {
  if (!active_) return false;
  if (g_resized) handle_resize();
  if (LINES < Screen::kRows || COLS < Screen::kColumns) {
    attrset(COLOR_PAIR(has_colors() ? pair_of(7, 0) : 0));
    erase();
    const std::vector<std::string> notice = size_notice(COLS, LINES);
    for (size_t i = 0; i < notice.size(); ++i) mvaddnstr(static_cast<int>(i), 0, notice[i].c_str(), COLS);
    curs_set(0);
    refresh();
    // Curses lends a window's colours to every cell drawn in pair 0 (the
    // forms' grey): the notice's must not outlive it.
    attrset(A_NORMAL);
    shown_.clear();
    return false;
  }
  const bool whole_frame = shown_.empty();
  insert_in_rows();
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kColumns; ++c) put_cell(r, c);
  const Cursor& cur = screen_.cursor();
  if (cur.visible) {
    // The console's "show the cursor" is also its default shape.
    if (curs_set(1) == 0 && linux_console_) shown_shape_ = CursorShape::terminal_default;
    move(cur.row - 1, cur.column - 1);
  } else {
    curs_set(0);
  }
  refresh();
  if (whole_frame) paint_beyond_the_screen();
  show_cursor_shape();
  shown_.assign(&screen_.at(1, 1), &screen_.at(1, 1) + Screen::kRows * Screen::kColumns);
  return true;
}

// A row whose cells moved one place right from a new one on (typing in
// insert mode) is moved by the terminal: one character inserted there, and
// where the move stops short of the row's end, one deleted where it stops.
// Curses' idea of the screen is moved alike, with the new cell unknown, so
// that its update writes that cell alone. The cursor is put back where
// curses left it, as curses goes on from there.
void Terminal::insert_in_rows() {
  if (shown_.empty() || insert_one_.empty() || delete_one_.empty()) return;
  constexpr int kColumns = Screen::kColumns;
  // In a wider window the row goes on beyond the screen, whose cells must
  // not move: the deletion keeps them, and the cell it frees at the window's
  // edge takes the terminal's own colours.
  const bool wide = COLS > kColumns;
  if (wide && keep_.empty()) return;
  const int y = getcury(curscr), x = getcurx(curscr);
  std::string sent;
  for (int r = 0; r < Screen::kRows; ++r) {
    const std::span<const Cell> before(shown_.data() + r * kColumns, kColumns);
    const std::span<const Cell> after(&screen_.at(r + 1, 1), kColumns);
    const auto ins = find_insertion(before, after);
    // Only where that costs less than writing the moved cells again.
    const bool at_the_edge = ins && ins->last == kColumns - 1 && !wide;
    if (!ins || ins->last - ins->at < (at_the_edge ? 3 : 8)) continue;
    if (!at_the_edge) {
      sent += cursor_move(y, x, r, ins->last) + delete_one_ + cursor_move(r, ins->last, r, ins->at);
    } else {
      sent += cursor_move(y, x, r, ins->at);
    }
    sent += insert_one_ + cursor_move(r, ins->at, y, x);
    for (int c = ins->last; c > ins->at; --c) {
      cchar_t cell;
      mvwin_wch(curscr, r, c - 1, &cell);
      mvwadd_wchnstr(curscr, r, c, &cell, 1);
    }
    wchar_t blank[2] = {L' ', L'\0'};
    cchar_t unknown;  // an attribute no cell is drawn with
    setcchar(&unknown, blank, A_INVIS, 0, nullptr);
    mvwadd_wchnstr(curscr, r, ins->at, &unknown, 1);
  }
  if (sent.empty()) return;
  wmove(curscr, y, x);
  if (wide) sent = in_own_colours(sent);
  std::fwrite(sent.data(), 1, sent.size(), stdout);
  std::fflush(stdout);
}

// The shortest of the terminal's cursor movements between two cells (from 0).
std::string Terminal::cursor_move(int from_row, int from_column, int to_row, int to_column) const {
  if (from_row == to_row && from_column == to_column) return {};
  if (from_row == to_row && !right_.empty() && !left_.empty()) {
    const int n = to_column - from_column;
    return tiparm((n > 0 ? right_ : left_).c_str(), n > 0 ? n : -n);
  }
  return tiparm(address_.c_str(), to_row, to_column);
}

void Terminal::handle_resize() {
  g_resized = 0;
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);
  shown_.clear();
}

bool Terminal::read_bytes(int timeout_ms) {
  struct pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {g_resize_pipe[0], POLLIN, 0}};
  const int ready = ::poll(watched, g_resize_pipe[0] >= 0 ? 2 : 1, timeout_ms);
  if (ready < 0) {
    if (errno == EINTR) return true;  // a resize: the caller repaints
    throw InputEnded{};
  }
  if (ready == 0) return false;
  const struct pollfd& p = watched[0];
  if (watched[1].revents & POLLIN) {
    char sink[64];
    while (::read(g_resize_pipe[0], sink, sizeof sink) > 0) {
    }
    if (!(p.revents & POLLIN)) return true;  // a resize: the caller repaints
  }
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL) && !(p.revents & POLLIN)) throw InputEnded{};
  unsigned char buffer[256];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) throw InputEnded{};
  for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i]);
  return true;
}

void Terminal::wait_while_too_small() {
  // Nothing typed meanwhile can be seen to act, so none of it counts; only
  // Ctrl+C is heard, the way out the notice names.
  decoder_ = KeyDecoder();
  struct pollfd p {STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, 100) <= 0) return;  // a resize, or time to look again
  unsigned char buffer[256];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) throw InputEnded{};
  for (ssize_t i = 0; i < n; ++i)
    if (buffer[i] == key::ctrl_c) {
      restore();
      std::signal(SIGINT, SIG_DFL);
      std::raise(SIGINT);
    }
}

std::optional<Key> Terminal::poll() {
  if (!present()) {
    wait_while_too_small();
    return std::nullopt;
  }
  if (!decoder_.has_key()) {
    read_bytes(0);
    while (!decoder_.has_key() && decoder_.incomplete())
      if (!read_bytes(kEscapeDelayMs)) decoder_.delay_passed();
  }
  if (!decoder_.has_key()) return std::nullopt;
  return decoder_.pop();
}

Key Terminal::wait_key() {
  for (;;) {
    if (!present()) {
      wait_while_too_small();
      continue;
    }
    if (decoder_.has_key()) return decoder_.pop();
    if (!read_bytes(decoder_.incomplete() ? kEscapeDelayMs : -1)) decoder_.delay_passed();
  }
}

// One timed read of the terminal, so a pause (the type-ahead's second) costs
// no redraws and no waking while nothing is typed.
std::optional<Key> Terminal::wait_key_for(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!present()) {
      if (left.count() <= 0) return std::nullopt;
      wait_while_too_small();
      continue;
    }
    if (decoder_.has_key()) return decoder_.pop();
    if (decoder_.incomplete()) {
      if (!read_bytes(kEscapeDelayMs)) decoder_.delay_passed();
    } else if (left.count() <= 0 || !read_bytes(static_cast<int>(left.count()))) {
      return std::nullopt;
    }
  }
}

void Terminal::tone(int hertz, int ticks) {
  const auto length = std::chrono::microseconds(static_cast<long long>(ticks * 1e6 / kTicksPerSecond));
  const int ms = static_cast<int>(length.count() / 1000);
  // The console's own tone generator where there is one; else the bell.
  if (!(linux_console_ && hertz > 0 && ::ioctl(STDOUT_FILENO, KDMKTONE, (ms << 16) | (kTimerHertz / hertz)) == 0)) beep();
  std::this_thread::sleep_for(length);
}

void Terminal::beep() {
  if (active_) {
    ::beep();
    refresh();
  }
}

void Terminal::start(const std::string& program) {
  const std::string path = "./" + program;
  present();
  // The screen stays as drawn; only the modes go back to the shell's.
  if (!shape_reset_.empty() && shown_shape_ != CursorShape::terminal_default) putp(shape_reset_.c_str());
  curs_set(1);  // through curses, so that a failed exec repaints with the right cursor
  refresh();
  putp(capability("op").c_str());  // the terminal's own colours for whatever runs next
  std::fflush(stdout);
  reset_shell_mode();
  ::execl(path.c_str(), program.c_str(), static_cast<char*>(nullptr));
  const int err = errno;
  reset_prog_mode();
  shown_shape_ = CursorShape::terminal_default;  // as the exec left it
  clearok(curscr, TRUE);
  shown_.clear();
  present();
  fail_errno(err, "cannot start " + path);
}

void Terminal::plain_report(const std::string& line) {
  restore();
  std::fprintf(stderr, "%s\nPress any key.\n", line.c_str());
  std::fflush(stderr);
  struct termios modes {};
  if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
    struct termios raw_modes = modes;
    cfmakeraw(&raw_modes);
    raw_modes.c_oflag = modes.c_oflag;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
    unsigned char buffer[64];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    (void)n;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
}

}  // namespace rec
