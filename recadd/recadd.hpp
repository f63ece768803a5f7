#pragma once
#include "screen/console.hpp"
#include "screen/error_trap.hpp"

namespace rec {

// The entry program: the empty form of the chosen template, the save
// prompt, the record appended and the counter file advanced, and the
// question whether another record follows.
Ending run_recadd(Console& console);

}  // namespace rec
