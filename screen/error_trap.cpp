/*
 * Wraps a program's work so that a failure becomes a message box, a key press and the menu.
 * run_trapped calls the work, turns what it throws into a code and a message, and lets error_box
 * show it. A second failure, while the box or the menu is coming up, goes to the plain report with
 * exit status 1.
 */
#include "screen/error_trap.hpp"

#include "screen/box.hpp"
#include "record/error.hpp"
#include "screen/palette.hpp"

namespace rec {

std::string error_message(int error_code, TrapStyle style) {
  switch (error_code) {
    case code::file_not_found: return "               FILE NOT FOUND                 ";
    case code::out_of_memory: return "               OUT OF MEMORY                  ";
    case code::illegal_function_call:
      return style == TrapStyle::sort ? "            ILLEGAL FUNCTION CALL             "
                                      : "           ILLEGAL FUNCTION CALL              ";
    case code::out_of_range: return "               OUT OF RANGE                   ";
    case code::device_fault: return "               DEVICE FAULT                   ";
    case code::out_of_paper: return "               OUT OF PAPER                   ";
    case code::device_error: return "               DEVICE ERROR                   ";
    default: return "             ERROR HAS OCCURED                ";
  }
}

void error_box(Console& console, const std::string& message) {
  Screen& s = console.screen;
  alert_tone(console.sound, 1);
  s.color(palette::box_frame);
  // The frame takes rows 18 to 20 and must come first, since the two captions are printed over its
  // edges. A 46-character message from column 19 ends at 64, inside the right line at 66.
  draw_box(s, {18, 15, 50, 1}, kDoubleLines, BoxFill::blanks);
  s.locate(18, 31);
  s.print_line(" We've got a problem ");
  s.locate(20, 28);
  s.print_line(" Press any key to re-start ");
  s.color(palette::failure_text);
  s.locate(19, 19);
  s.print_line(message);
  console.keys.wait_key();
}

Ending run_trapped(Console& console, TrapStyle style, const std::function<Ending()>& work) {
  std::exception_ptr failure;
  try {
    Ending e = work();
    // Inside the try, so that a menu that fails to start gets the error box too.
    if (e.start_master) console.handover.start_master();
    return e;
  } catch (const InputEnded&) {
    // Must precede the catch-all: the error box would wait for a key when input has ended.
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  // The trap is running and no longer armed: a failure now is reported
  // plainly, once, and the program ends.
  try {
    error_box(console, error_message(code_of(failure), style));
    console.handover.start_master();
    return Ending::master();
  } catch (const InputEnded&) {
    throw;
  } catch (...) {
    const auto second = std::current_exception();
    console.handover.plain_report("Cannot go on: " + describe(second) + " (after: " + describe(failure) + ")");
    return Ending::quit(1, "");
  }
}

}  // namespace rec
