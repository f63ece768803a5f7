#pragma once
// Runs a real program in an 80 x 25 pseudo-terminal and reads its screen
// back through a terminal emulator (libvterm), as a user's xterm would show it.
// The program can be started under limits the operating system enforces, be
// signalled, and have its terminal taken away from under it.
#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rec::e2e {

// Where the built programs are (build/bin).
std::filesystem::path program_path(const std::string& name);

// A temporary data directory holding a stand-in master: a script that
// records each start in the file "master-started" and then waits to be
// killed, leaving the screen as the program handed it over.
class DataDir {
 public:
  DataDir();
  ~DataDir();
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, std::string_view bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  int master_starts() const;  // lines in master-started
  bool wait_for_master(int timeout_ms = 5000) const;
  void remove_master() const;

 private:
  std::filesystem::path path_;
};

struct CellColour {
  int fg = -1, bg = -1;  // PC colour numbers, -1 for the terminal's default
  bool operator==(const CellColour&) const = default;
};

// The video attributes of a cell, as a terminal without colours shows them.
struct CellAttributes {
  bool bold = false, underline = false, reverse = false;
  bool operator==(const CellAttributes&) const = default;
};

struct StartOptions {
  std::vector<std::string> env;    // "NAME=value" sets, "NAME" alone unsets
  int rows = 25, columns = 80;
  long long file_size_limit = -1;  // bytes; RLIMIT_FSIZE in the child, -1 for none
  long run_as = -1;                // a user (and group) id to run as, from root, so that file modes count
  std::filesystem::path program_dir{};  // where the program is started from; empty for build/bin
  std::vector<std::string> args{};      // the program's arguments
};

// How many times a test stops a program at a random moment: RECMENU_KILL_TRIALS
// when set (a soak, scripts/soak.sh), else usual.
int kill_trials(int usual);

class PtySession {
 public:
  // Starts build/bin/<program> in dir with TERM=xterm-256color and a UTF-8
  // locale (extra "NAME=value" entries are added to the environment), with
  // the signals the test process ignores back at their defaults.
  PtySession(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& env = {},
             int rows = 25, int columns = 80);
  PtySession(const std::filesystem::path& dir, const std::string& program, const StartOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void send(std::string_view bytes);
  // Feeds whatever output arrives within timeout_ms; false when none came.
  bool read_output(int timeout_ms);
  // Feeds the emulator until no output came for quiet_ms (or timeout_ms).
  void settle(int quiet_ms = 200, int timeout_ms = 5000);
  // Feeds the emulator until the condition holds (checked before each
  // read); false at the time-out. What a test waits for before it asserts,
  // however slow the machine is, rather than a fixed pause.
  bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);
  // Until the text is on screen, then the rest of that frame (until output
  // pauses for settle_ms; 0 returns the moment the text shows); false at the
  // time-out.
  bool wait_for(const std::string& utf8_text, int timeout_ms = 5000, int settle_ms = 50);
  // Waits for the process to end; its exit status (128 + signal if killed),
  // or -1 at the time-out. Output is read meanwhile so that the program never
  // blocks on a full terminal.
  int wait_exit(int timeout_ms = 5000);
  bool running();
  void signal(int sig);
  // The terminal goes away: the master side is closed (reads find nothing,
  // sends fail).
  void close_terminal();
  // The line discipline's modes as the program left them (the master side
  // reports the slave's settings), and the shell's modes the terminal was
  // made with, before the program started.
  termios modes() const;
  termios modes_at_start() const { return initial_modes_; }

  std::string row(int r) const;  // 1-based, UTF-8, trailing blanks kept
  std::string text(int r, int c, int n) const;
  char32_t glyph(int r, int c) const;
  CellColour colour(int r, int c) const;
  CellAttributes attributes(int r, int c) const;
  bool cursor_visible() const;
  int cursor_row() const;
  int cursor_column() const;
  std::string screen_dump() const;  // all 25 rows, for failure messages

  // Bytes the program sent to the terminal since the last reset.
  size_t bytes_received() const { return bytes_; }
  void reset_byte_count() { bytes_ = 0; }
  void resize(int rows, int columns);
  pid_t pid() const { return pid_; }
  // write(2) calls the program has made so far (from /proc/PID/io), -1 where
  // that cannot be read: how many pieces its output went out in.
  long write_calls() const;
  // Everything the program wrote, as raw bytes (escape sequences included).
  const std::string& transcript() const { return transcript_; }

 private:
  int master_fd_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  termios initial_modes_{};
  size_t bytes_ = 0;
  std::string transcript_;
  struct Emulator;
  Emulator* vt_ = nullptr;
};

// Keys as xterm sends them.
namespace keys {
inline constexpr std::string_view enter = "\r", esc = "\x1b", backspace = "\x7f", tab = "\t";
inline constexpr std::string_view up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D";
inline constexpr std::string_view home = "\x1b[H", end = "\x1b[F";
inline constexpr std::string_view insert = "\x1b[2~", del = "\x1b[3~", page_up = "\x1b[5~", page_down = "\x1b[6~";
inline constexpr std::string_view ctrl_f3 = "\x1b[1;5R", ctrl_f4 = "\x1b[1;5S", ctrl_f5 = "\x1b[15;5~",
                                  ctrl_f6 = "\x1b[17;5~", ctrl_f10 = "\x1b[21;5~";
inline constexpr std::string_view ctrl_home = "\x1b[1;5H", ctrl_end = "\x1b[1;5F";
inline constexpr std::string_view f3 = "\x1bOR", shift_f3 = "\x1b[1;2R", ctrl_f = "\x06";
}  // namespace keys

}  // namespace rec::e2e
