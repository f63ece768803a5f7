#pragma once
#include "screen/console.hpp"
#include "screen/error_trap.hpp"

namespace rec {

// The browser: keyword list, record view, editing and printing.
Ending run_recview(Console& console);

}  // namespace rec
