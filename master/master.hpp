#pragma once
#include "screen/console.hpp"
#include "screen/error_trap.hpp"

namespace rec {

// The menu: choose a template, then view, add or sort its records. Ends on
// quit (the screen cleared) or, in tests, once a program has been started.
Ending run_master(Console& console);

}  // namespace rec
