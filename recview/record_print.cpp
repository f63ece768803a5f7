#include "record_print.hpp"

#include <string>

#include "message_box.hpp"

namespace rec {
namespace {

void printing_notice(Screen& s) {
  s.color(7, 0);
  s.clear();
  s.color(1, 2);
  s.locate(5, 15);
  s.print(repeat(218, 1) + repeat(196, 8) + repeat(191, 1));
  s.locate(6, 15);
  s.print(repeat(179, 1) + "PRINTING" + repeat(179, 1));
  s.locate(7, 15);
  s.print(repeat(192, 1) + repeat(196, 8) + repeat(217, 1));
}

}  // namespace

ViewExit run_record_print(Console& console, Browser& b) {
  if (message_box(console, " Is the printer ready ?", Buttons::ok_cancel) == answer::ok) {
    printing_notice(console.screen);
    show_now(console);  // a slow or stuck printer must not hide the notice
    // The bytes go out as stored: zero and control bytes included, no labels.
    Printer& printer = console.printer;
    printer.open();
    printer.send_line("");
    printer.send_line("");
    printer.send_line("KEYWORD: " + b.record.keyword());
    for (int k = 1; k <= kFieldCount; ++k) printer.send_line(b.record.field(k));
    printer.close();
  }
  b.file->close();
  return ViewExit::start_master;
}

}  // namespace rec
