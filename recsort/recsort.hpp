#pragma once
#include "screen/console.hpp"
#include "screen/error_trap.hpp"
#include "record_sorter.hpp"

namespace rec {

// The sort program: orders the chosen template's record file by keyword,
// without regard to case, and hands over to the menu. Tests give smaller
// writes, so that every kind of file call comes many times.
Ending run_recsort(Console& console, CopyPace pace = {});

}  // namespace rec
