#pragma once
// The one error trap of every program: the error box, a key, the menu.
#include <functional>
#include <string>

#include "screen/console.hpp"

namespace rec {

enum class TrapStyle { standard, sort };  // the sort program places one message differently

// The 46-character message for an error code.
std::string error_message(int error_code, TrapStyle style);

// Draws the error box over the current screen with its tone, then waits
// for any key.
void error_box(Console& console, const std::string& message);

// How a program's work ended when it did not fail.
struct Ending {
  bool start_master = true;
  int status = 0;          // when not starting the menu
  std::string message;     // a line for standard error, after the terminal is restored
  static Ending master() { return {}; }
  static Ending quit(int status, std::string message) { return {false, status, std::move(message)}; }
};

// Runs the work with the trap armed. A failure (including a failure to
// start the menu) shows the error box, and after its key the menu is
// started; a failure while the trap runs ends in the plain report. Returns
// how the program ends where the menu was not started (or, in tests, once
// it has been). Files are closed as the work unwinds, before the box.
Ending run_trapped(Console& console, TrapStyle style, const std::function<Ending()>& work);

}  // namespace rec
