#include "terminal_program_starter.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "error.hpp"

namespace rec {

void TerminalProgramStarter::start(const std::string& name) {
  const std::string path = "./" + name;
  if (terminal_) {
    terminal_->present();
    // The screen stays as drawn; only the modes go back to the shell's.
    // curses itself shows the cursor, so that it knows to hide it again
    // should the exec fail.
    curs_set(1);
    std::fflush(stdout);
    reset_shell_mode();
  }
  ::execl(path.c_str(), name.c_str(), static_cast<char*>(nullptr));
  const int err = errno;
  if (terminal_) {
    reset_prog_mode();
    clearok(curscr, TRUE);
    terminal_->present();
  }
  fail_errno(err, "cannot start " + path);
}

}  // namespace rec
