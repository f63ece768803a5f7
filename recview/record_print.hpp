#pragma once
#include "browser.hpp"
#include "screen/console.hpp"
#include "record_view.hpp"

namespace rec {

// Printing the shown record, from the record view's "P": the printer
// question, then the 26 lines; every path ends by starting the menu.
ViewExit run_record_print(Console& console, Browser& browser);

}  // namespace rec
