#pragma once
#include "console.hpp"
#include "error_trap.hpp"
#include "program_starter.hpp"

namespace rec {

// The menu on the real terminal: programs are started by exec.
Ending run_master(Console& console);

// The menu: choose a template, then view, add or sort its records. Ends on
// quit (the screen cleared) or, in tests, once a program has been started.
Ending run_menu(Console& console, ProgramStarter& starter);

}  // namespace rec
