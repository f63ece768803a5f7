#pragma once
#include "screen/console.hpp"
#include "screen/error_trap.hpp"

namespace rec {

// The sort program: orders the chosen template's record file by keyword,
// without regard to case, and hands over to the menu.
Ending run_recsort(Console& console);

}  // namespace rec
