#pragma once
// Where letters and labels go: standard output as they stand (UTF-8), or
// the printer recview prints to, a line at a time in code page 437.
#include <string_view>

#include "ports/printer.hpp"
#include "rectool/commands/text_sink.hpp"

namespace rec::tool {

struct PageTarget {
  TextSink& out;
  Printer* printer;  // null: to out
};

// The whole text is converted before the printer is opened, so a character
// the printer's code page lacks stops the run before anything is printed.
void deliver(std::string_view text, PageTarget target);

}  // namespace rec::tool
