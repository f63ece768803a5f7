#include "record_print.hpp"

#include <string>

#include "ports/printer_charset.hpp"
#include "screen/box.hpp"
#include "screen/message_box.hpp"
#include "screen/palette.hpp"

namespace rec {
namespace {

void printing_notice(Screen& s) {
  s.color(palette::plain);
  s.clear();
  s.color(palette::form_ground);
  draw_box(s, {5, 15, 8, 1}, kSingleLines);
  s.locate(6, 16);
  s.print("PRINTING");
}

}  // namespace

ViewExit run_record_print(Console& console, Browser& b) {
  if (message_box(console, " Is the printer ready ?", Buttons::ok_cancel) == answer::ok) {
    printing_notice(console.screen);
    show_now(console);  // a slow or stuck printer must not hide the notice
    // The bytes go out as stored: zero and control bytes included, no labels.
    Printer& printer = console.printer;
    printer.open();
    const PrinterCharset charset = printer.charset();
    const auto send = [&](const std::string& bytes) { printer.send_line(printed_bytes(bytes, charset)); };
    send("");
    send("");
    send("KEYWORD: " + b.record.keyword());
    for (int k = 1; k <= kFieldCount; ++k) send(b.record.field(k));
    printer.close();
  }
  b.file->close();
  return ViewExit::start_master;
}

}  // namespace rec
