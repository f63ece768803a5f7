#pragma once
#include "browser.hpp"
#include "screen/console.hpp"

namespace rec {

enum class ViewExit { back_to_list, start_master };

// The record view of the selected record and what follows from it: back
// to the list, or editing or printing, which end the program.
ViewExit run_record_view(Console& console, Browser& browser);

}  // namespace rec
