#pragma once
// A real program in an 80 x 25 pseudo-terminal, started with limits the
// operating system enforces (a file-size limit), and a terminal that the
// test can take away from under it. The screen is read back through libvterm.
#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rec::faults {

struct ChildOptions {
  std::vector<std::string> env;  // "NAME=value" sets, "NAME" alone unsets
  long long file_size_limit = -1;  // bytes; RLIMIT_FSIZE in the child
  long run_as = -1;                // a user id to run as (from root), so that file modes count
  int rows = 25, columns = 80;
};

class ChildTerminal {
 public:
  // Starts build/bin/<program> in dir, TERM=xterm-256color, UTF-8 locale.
  ChildTerminal(const std::filesystem::path& dir, const std::string& program, const ChildOptions& options = {});
  ~ChildTerminal();
  ChildTerminal(const ChildTerminal&) = delete;
  ChildTerminal& operator=(const ChildTerminal&) = delete;

  void send(std::string_view bytes);
  // Feeds what arrives within timeout_ms to the emulator; false when nothing came.
  bool pump(int timeout_ms);
  void settle(int quiet_ms = 100, int timeout_ms = 3000);
  bool wait_for(const std::string& utf8_text, int timeout_ms = 5000);
  std::string screen() const;  // 25 rows of UTF-8 text
  std::string row(int r) const;
  std::string text(int r, int c, int n) const;  // n cells from column c, as UTF-8

  // Exit status (128 + signal when killed), or -1 at the time-out. Output
  // is read meanwhile so that the program never blocks on a full terminal.
  int wait_exit(int timeout_ms = 5000);
  void signal(int sig);
  // The terminal goes away: the master side is closed.
  void close_terminal();
  // The terminal's modes as the program left them (the master side reports
  // the slave's settings).
  termios modes() const;
  termios modes_at_start() const { return initial_modes_; }
  const std::string& transcript() const { return transcript_; }
  pid_t pid() const { return pid_; }

 private:
  int master_fd_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  termios initial_modes_{};
  std::string transcript_;
  struct Emulator;
  Emulator* vt_ = nullptr;
};

std::filesystem::path built_program(const std::string& name);

}  // namespace rec::faults
