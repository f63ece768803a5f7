/*
 * Forks a program onto a pseudo-terminal, feeds what it writes to a libvterm screen and answers
 * questions about that screen in 1-based rows and columns. Nothing runs in the background: the
 * screen, the transcript and the byte count change only inside read_output, which the waiting
 * methods call in a loop, so a test has to wait before it looks. The exit status is collected
 * once, in running, and kept in status_ for the later calls and the destructor. DataDir supplies
 * the folder the program runs in, with a script in place of the real master.
 */
#include "pty_session.hpp"

#include "record/cp437.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef RECMENU_BIN_DIR
#error "RECMENU_BIN_DIR must name the folder of the built programs"
#endif

namespace rec::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time cannot stretch or cut a time-out.
int elapsed_ms(Clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The terminal's colour index back to the PC number the program drew with.
int pc_colour(int curses_index) {
  // The terminal's palette and the PC's swap red with blue and yellow with cyan; the upper eight
  // are the bright versions. Index 9 gives to_pc[1] + 8 = 12, bright red in PC numbers. Anything
  // outside 0 to 15 has no PC number and gives -1.
  static constexpr int to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (curses_index < 0 || curses_index > 15) return -1;
  return to_pc[curses_index % 8] + (curses_index >= 8 ? 8 : 0);
}

// The modes a shell leaves a terminal in: canonical input, echo, signals.
// The pseudo-terminal is made with them, so the baseline a test compares
// against is known and cannot be read after the program changed it.
termios shell_modes() {
  termios t{};
  t.c_iflag = ICRNL | IXON | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  // A control character is its letter with only the low five bits kept: C is 0x43, so Ctrl+C is
  // 0x03. Entries not set here stay 0 from the initialiser, which on Linux turns them off.
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VQUIT] = 0x1c;
  t.c_cc[VERASE] = 0x7f;
  t.c_cc[VKILL] = 0x15;
  t.c_cc[VEOF] = 0x04;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  t.c_cc[VSUSP] = 0x1a;
  t.c_cc[VREPRINT] = 0x12;
  t.c_cc[VWERASE] = 0x17;
  t.c_cc[VLNEXT] = 0x16;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, B38400);
  ::cfsetospeed(&t, B38400);
  return t;
}

}  // namespace

// libvterm calls back with the address of this object and keeps a pointer to its callbacks member,
// so an Emulator must stay where it was built for as long as vt lives. PtySession therefore holds
// it by pointer and deletes it itself.
struct PtySession::Emulator {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  bool cursor_visible = true;
  VTermPos cursor{0, 0};
  int master_fd = -1;

  static int settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean;
    return 1;
  }
  // The position is kept 0-based as libvterm gives it; cursor_row and cursor_column add the 1.
  // Visibility is taken from settermprop instead.
  static int movecursor(VTermPos pos, VTermPos, int visible, void* user) {
    auto* self = static_cast<Emulator*>(user);
    self->cursor = pos;
    (void)visible;
    return 1;
  }
  // Carries the emulator's answers to terminal queries back to the program as if typed. While
  // master_fd is -1, before the start and after close_terminal, they are dropped.
  static void output(const char* s, size_t len, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (self->master_fd >= 0) {
      ssize_t n = ::write(self->master_fd, s, len);
      (void)n;
    }
  }
  VTermScreenCallbacks callbacks{};

  Emulator(int rows, int columns) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    state = vterm_obtain_state(vt);
    vterm_screen_enable_altscreen(screen, 1);
    callbacks.settermprop = &Emulator::settermprop;
    callbacks.movecursor = &Emulator::movecursor;
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_output_set_callback(vt, &Emulator::output, this);
    // The reset comes after the callbacks are set, so the state it establishes is reported to this
    // object too.
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }

  VTermScreenCell cell(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{r - 1, c - 1}, &cell);
    return cell;
  }

  // Gives the palette index, or -1 for the default colour. A colour held as RGB is looked up among
  // the first 16 palette entries; the first exact match wins, and no match also gives -1.
  int index_of(const VTermColor& colour, bool foreground) const {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    for (int i = 0; i < 16; ++i) {
      VTermColor p;
      vterm_state_get_palette_color(state, i, &p);
      if (p.rgb.red == colour.rgb.red && p.rgb.green == colour.rgb.green && p.rgb.blue == colour.rgb.blue) return i;
    }
    return -1;
  }
};

int kill_trials(int usual) {
  const char* set = std::getenv("RECMENU_KILL_TRIALS");
  // Unset, empty, not a number (atoi gives 0), zero or negative: each falls back to usual.
  if (!set || !*set) return usual;
  const int n = std::atoi(set);
  return n > 0 ? n : usual;
}

std::filesystem::path program_path(const std::string& name) { return std::filesystem::path(RECMENU_BIN_DIR) / name; }

DataDir::DataDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "recmenu-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern has to be a writable string; afterwards it
  // holds the real name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // One line is appended per start, which is what master_starts counts. The exec puts sleep in the
  // shell's own process, so killing that pid leaves no sleep behind.
  write("master", "#!/bin/sh\necho started >> master-started\nexec sleep 60\n");
  std::filesystem::permissions(path_ / "master", std::filesystem::perms::owner_all);
}

DataDir::~DataDir() {
  std::error_code ec;
  // A test may have taken permissions away, and removing entries needs write and search rights on
  // their folder, so the owner's rights are added back before remove_all.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void DataDir::write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, the same as an empty one; master_starts relies on this
// to give 0 before the first start. Use exists to tell the two apart.
std::string DataDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool DataDir::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

int DataDir::master_starts() const {
  const std::string log = read("master-started");
  int n = 0;
  for (char c : log) n += c == '\n';
  return n;
}

bool DataDir::wait_for_master(int timeout_ms) const {
  const auto start = Clock::now();
  while (master_starts() == 0) {
    if (elapsed_ms(start) > timeout_ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void DataDir::remove_master() const { std::filesystem::remove(path_ / "master"); }

PtySession::PtySession(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& env,
                       int rows, int columns)
    : PtySession(dir, program, StartOptions{.env = env, .rows = rows, .columns = columns}) {}

PtySession::PtySession(const std::filesystem::path& dir, const std::string& program, const StartOptions& options) {
  vt_ = new Emulator(options.rows, options.columns);
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.columns);
  const std::string binary =
      (options.program_dir.empty() ? program_path(program) : options.program_dir / program).string();
  // The pointers refer to strings owned by program and options.args, which outlive the exec. The
  // list must end in a null pointer.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  initial_modes_ = shell_modes();
  // Signals the test process ignores (run under nohup, say) must reach the
  // program as usual, even one sent the moment the child exists: they are
  // held blocked from the fork until the child has set them back to their
  // defaults, and only then delivered.
  constexpr int kResetSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGXFSZ};
  sigset_t held, previous;
  sigemptyset(&held);
  for (int sig : kResetSignals) sigaddset(&held, sig);
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  pid_ = ::forkpty(&master_fd_, nullptr, &initial_modes_, &ws);
  // The parent gets its old mask back even when the fork failed, before the throw; the child,
  // where pid_ is 0, keeps the signals blocked for now.
  if (pid_ != 0) ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // The child leaves by _exit, so the test process's exit handlers and buffered output are not
    // run a second time. Each failed step has its own status, which wait_exit then returns: 126
    // folder, 125 size limit, 124 user, 127 exec. A relative program_dir is resolved after this
    // chdir, so against dir.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // Applied after the defaults above, so an entry can replace or unset TERM or the locale. The
    // split is at the first equals sign: "A=b=c" sets A to "b=c".
    for (const auto& e : options.env) {
      const auto eq = e.find('=');
      if (eq == std::string::npos) ::unsetenv(e.c_str());
      else ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    if (options.file_size_limit >= 0) {
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      // Only the soft limit changes; the hard one keeps the value just read. A limit of 0 counts
      // as a limit, only a negative option means none.
      limit.rlim_cur = static_cast<rlim_t>(options.file_size_limit);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
    }
    if (options.run_as >= 0) {
      const auto id = static_cast<uid_t>(options.run_as);
      // The order matters: dropping the groups and setting the group id need root, which setuid
      // gives up.
      if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(124);
    }
    for (int sig : kResetSignals) ::signal(sig, SIG_DFL);
    ::sigprocmask(SIG_UNBLOCK, &held, nullptr);  // and any that came meanwhile arrives now
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  vt_->master_fd = master_fd_;
}

PtySession::~PtySession() {
  // A status already collected means the pid is no longer ours and may belong to another process,
  // so it is killed and waited for only while status_ is negative.
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    int st;
    ::waitpid(pid_, &st, 0);
  }
  if (master_fd_ >= 0) ::close(master_fd_);
  delete vt_;
}

// A terminal may take only part of the bytes, so the rest is sent in further rounds, and an
// interrupted write is repeated.
void PtySession::send(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("write to the pseudo-terminal failed");
    done += static_cast<size_t>(n);
  }
}

bool PtySession::read_output(int timeout_ms) {
  if (master_fd_ < 0) {  // the terminal was closed
    // Sleeps as long as a quiet terminal would have taken, so the loops built on this method do
    // not spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0));
    return false;
  }
  struct pollfd p {master_fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  if (ready <= 0) return false;
  char buffer[8192];
  const ssize_t n = ::read(master_fd_, buffer, sizeof buffer);
  if (n <= 0) {
    // The program (and the stand-in) ended: nothing more will come.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms > 0 ? std::min(timeout_ms, 20) : 0));
    return false;
  }
  // The count, the transcript and the emulator get the same bytes. An escape sequence cut by the
  // end of the buffer is completed by the next call, as libvterm keeps its parsing state.
  bytes_ += static_cast<size_t>(n);
  transcript_.append(buffer, static_cast<size_t>(n));
  vterm_input_write(vt_->vt, buffer, static_cast<size_t>(n));
  return true;
}

// The time-out is looked at only between reads, so the call can overrun it by up to quiet_ms.
void PtySession::settle(int quiet_ms, int timeout_ms) {
  const auto start = Clock::now();
  while (elapsed_ms(start) < timeout_ms)
    if (!read_output(quiet_ms)) return;
}

bool PtySession::wait_until(const std::function<bool()>& condition, int timeout_ms) {
  const auto start = Clock::now();
  for (;;) {
    // Tested before the clock, so a condition met by the last read still counts, and one that
    // already holds returns without reading.
    if (condition()) return true;
    if (elapsed_ms(start) > timeout_ms) return false;
    read_output(20);
  }
}

bool PtySession::wait_for(const std::string& text, int timeout_ms, int settle_ms) {
  // The dump has a newline after each row, so a text that wraps onto the next row is not found.
  if (!wait_until([&] { return screen_dump().find(text) != std::string::npos; }, timeout_ms)) return false;
  if (settle_ms > 0) settle(settle_ms, 1000);
  return true;
}

bool PtySession::running() {
  if (status_ >= 0) return false;
  int st;
  // A child can be waited for only once, hence the status kept in status_. A program killed by
  // SIGKILL (9) gives 128 + 9 = 137.
  const pid_t r = ::waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return true;
}

int PtySession::wait_exit(int timeout_ms) {
  const auto start = Clock::now();
  while (running()) {
    if (elapsed_ms(start) > timeout_ms) return -1;
    read_output(10);
  }
  // The program's last output may still lie in the terminal's buffer after it ended; it is read
  // here so the screen is complete.
  settle(20, 500);
  return status_;
}

void PtySession::signal(int sig) { ::kill(pid_, sig); }

void PtySession::close_terminal() {
  if (master_fd_ >= 0) ::close(master_fd_);
  master_fd_ = -1;
  // Cleared as well, or the emulator could write its answers to a descriptor number that has since
  // been reused.
  vt_->master_fd = -1;
}

termios PtySession::modes() const {
  termios t{};
  ::tcgetattr(master_fd_, &t);
  return t;
}

std::string PtySession::row(int r) const { return text(r, 1, 80); }

// n counts cells, not bytes: four cells showing "José" come back as five bytes.
std::string PtySession::text(int r, int c, int n) const {
  std::string out;
  for (int i = 0; i < n; ++i) out += utf8(glyph(r, c + i));
  return out;
}

char32_t PtySession::glyph(int r, int c) const {
  const VTermScreenCell cell = vt_->cell(r, c);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

CellColour PtySession::colour(int r, int c) const {
  const VTermScreenCell cell = vt_->cell(r, c);
  int fg = vt_->index_of(cell.fg, true), bg = vt_->index_of(cell.bg, false);
  // Bold on one of the eight dark colours is read as its bright version: index 3 in bold becomes
  // 11, PC colour 14. Backgrounds are left as they are.
  if (cell.attrs.bold && fg >= 0 && fg < 8) fg += 8;
  return CellColour{fg < 0 ? -1 : pc_colour(fg), bg < 0 ? -1 : pc_colour(bg)};
}

CellAttributes PtySession::attributes(int r, int c) const {
  const VTermScreenCell cell = vt_->cell(r, c);
  return CellAttributes{cell.attrs.bold != 0, cell.attrs.underline != 0, cell.attrs.reverse != 0};
}

bool PtySession::cursor_visible() const { return vt_->cursor_visible; }
int PtySession::cursor_row() const { return vt_->cursor.row + 1; }
int PtySession::cursor_column() const { return vt_->cursor.col + 1; }

std::string PtySession::screen_dump() const {
  std::string out;
  int rows = 0, columns = 0;
  vterm_get_size(vt_->vt, &rows, &columns);
  for (int r = 1; r <= rows; ++r) out += text(r, 1, columns) + "\n";
  return out;
}

void PtySession::resize(int rows, int columns) {
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  // The emulator changes size first, so that what the program redraws in answer to the signal
  // lands on a screen of the new size.
  vterm_set_size(vt_->vt, rows, columns);
  ::ioctl(master_fd_, TIOCSWINSZ, &ws);
  ::kill(pid_, SIGWINCH);
}

long PtySession::write_calls() const {
  std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
  std::string name;
  long value = 0;
  // The file is made of pairs such as "syscw: 12". If it cannot be opened the loop never runs and
  // -1 is returned.
  while (io >> name >> value)
    if (name == "syscw:") return value;
  return -1;
}

}  // namespace rec::e2e
