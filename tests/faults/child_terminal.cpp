/*
 * Runs a built program as a child on a pseudo-terminal and plays both its user and its screen.
 * Keystrokes go out through the master side; pump reads what comes back, keeps the raw bytes in
 * transcript_ and feeds them to a libvterm emulator, which text, row and screen read. The emulated
 * screen therefore moves on only while something pumps, as wait_for, settle and wait_exit do while
 * they wait. A negative status_ means the child has not been reaped yet.
 */
#include "child_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#ifndef RECMENU_FAULT_BIN_DIR
#error "RECMENU_FAULT_BIN_DIR must name the folder of the built programs"
#endif

namespace rec::faults {
namespace {

using Clock = std::chrono::steady_clock;

int elapsed_ms(Clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void append_utf8(std::string& out, uint32_t c) {
  // An empty cell holds 0; as a space it keeps the columns of a row in place.
  if (c == 0) c = ' ';
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+2502 becomes E2 94 82: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::filesystem::path built_program(const std::string& name) { return std::filesystem::path(RECMENU_FAULT_BIN_DIR) / name; }

struct ChildTerminal::Emulator {
  VTerm* vt;
  VTermScreen* screen;
  int rows, columns;
  Emulator(int r, int c) : vt(vterm_new(r, c)), rows(r), columns(c) {
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }
};

ChildTerminal::ChildTerminal(const std::filesystem::path& dir, const std::string& program, const ChildOptions& options) {
  vt_ = new Emulator(options.rows, options.columns);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.columns);
  const std::string binary = built_program(program).string();
  pid_ = ::forkpty(&master_fd_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // Each failing step before the program runs has its own exit status, 124 to 127. _exit keeps
    // the forked copy from running the test process's exit handlers.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // "A=b=c" sets A to "b=c"; a name without "=" is unset. Coming after the defaults above, an
    // entry can override them.
    for (const auto& e : options.env) {
      const auto eq = e.find('=');
      if (eq == std::string::npos) ::unsetenv(e.c_str());
      else ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    if (options.file_size_limit >= 0) {
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      // Only the soft limit changes. 0 is a real limit; a negative option leaves it alone.
      limit.rlim_cur = static_cast<rlim_t>(options.file_size_limit);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
    }
    if (options.run_as >= 0) {
      const auto id = static_cast<uid_t>(options.run_as);
      // The user id goes last: once it is given up, the groups could no longer be changed.
      if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(124);
    }
    // Signals the test process ignores must reach the program as usual.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGXFSZ}) ::signal(sig, SIG_DFL);
    ::execl(binary.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::tcgetattr(master_fd_, &initial_modes_);
}

ChildTerminal::~ChildTerminal() {
  // A reaped child is not signalled, as its pid may belong to another process by now.
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    int st;
    ::waitpid(pid_, &st, 0);
  }
  if (master_fd_ >= 0) ::close(master_fd_);
  delete vt_;
}

void ChildTerminal::send(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("write to the pseudo-terminal failed");
    done += static_cast<size_t>(n);
  }
}

bool ChildTerminal::pump(int timeout_ms) {
  // Sleeping out the timeout keeps the waiting loops from spinning once the terminal is closed.
  if (master_fd_ < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return false;
  }
  pollfd p{master_fd_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[8192];
  const ssize_t n = ::read(master_fd_, buffer, sizeof buffer);
  // On Linux, read fails once the program's side is closed while poll returns at once, so a short
  // nap prevents a busy loop.
  if (n <= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, 20)));
    return false;
  }
  transcript_.append(buffer, static_cast<size_t>(n));
  vterm_input_write(vt_->vt, buffer, static_cast<size_t>(n));
  return true;
}

void ChildTerminal::settle(int quiet_ms, int timeout_ms) {
  const auto start = Clock::now();
  while (elapsed_ms(start) < timeout_ms)
    if (!pump(quiet_ms)) return;
}

bool ChildTerminal::wait_for(const std::string& text, int timeout_ms) {
  const auto start = Clock::now();
  for (;;) {
    // Looking before checking the time finds text already shown even with a timeout of 0. Text
    // broken across two rows is not found, since screen puts a newline between them.
    if (screen().find(text) != std::string::npos) return true;
    if (elapsed_ms(start) > timeout_ms) return false;
    pump(20);
  }
}

std::string ChildTerminal::text(int r, int c, int n) const {
  std::string out;
  for (int i = 0; i < n; ++i) {
    VTermScreenCell cell{};
    // Callers count rows and columns from 1, libvterm from 0.
    vterm_screen_get_cell(vt_->screen, VTermPos{r - 1, c - 1 + i}, &cell);
    append_utf8(out, cell.chars[0]);
  }
  return out;
}

std::string ChildTerminal::row(int r) const { return text(r, 1, vt_->columns); }

std::string ChildTerminal::screen() const {
  std::string out;
  for (int r = 1; r <= vt_->rows; ++r) out += row(r) + "\n";
  return out;
}

int ChildTerminal::wait_exit(int timeout_ms) {
  const auto start = Clock::now();
  while (status_ < 0) {
    int st;
    // Polling without blocking lets pump keep draining output; a program stuck writing to a full
    // terminal would never exit.
    const pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // Death by a signal gives 128 plus its number, so SIGKILL gives 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (elapsed_ms(start) > timeout_ms) return -1;
    pump(10);
  }
  settle(20, 300);
  return status_;
}

void ChildTerminal::signal(int sig) { ::kill(pid_, sig); }

void ChildTerminal::close_terminal() {
  if (master_fd_ >= 0) ::close(master_fd_);
  // Marks the descriptor as gone for pump and the destructor, which must not close it again.
  master_fd_ = -1;
}

termios ChildTerminal::modes() const {
  termios t{};
  ::tcgetattr(master_fd_, &t);
  return t;
}

}  // namespace rec::faults
