#pragma once
#include <functional>

#include "screen/console.hpp"
#include "screen/error_trap.hpp"

namespace rec {

// Builds the real console (terminal, printer, files) and runs a program on
// it; returns the process's exit status. A terminal that cannot be used is
// a plain message on standard error and status 2, the terminal untouched.
int run_on_terminal(const char* program_name, const std::function<Ending(Console&)>& program);

}  // namespace rec
