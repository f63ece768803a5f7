#pragma once
#include <optional>
#include <string>

#include "record/catalogue.hpp"
#include "screen/console.hpp"

namespace rec {

enum class Action { view, add, sort };

const char* program_for(Action action);

// What stopped a program from starting, in up to three lines for the
// menu's box.
struct LaunchProblem {
  std::string what;
  std::string why;
  std::string more = "";
};

// Leaves the template number in template.idx, and for adding makes sure
// the counter file exists, then starts the program. Returns only when the
// program could not be started (or, in tests, once it has been). The files
// are written under the data directory's lock, let go before the program
// starts.
std::optional<LaunchProblem> launch(Console& console, const Template& t, Action action);

}  // namespace rec
