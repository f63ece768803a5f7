#pragma once
// What the launcher does for its command line, up to the start of the menu.
#include <optional>
#include <string>
#include <vector>

#include "data_dir.hpp"

namespace rec::launcher {

struct LaunchPlan {
  std::optional<int> exit_status;  // set: end at once with this status
  std::string output;              // for standard output (help, version)
  std::string error;               // one line for standard error
  std::string dir;                 // otherwise: start ./master in this directory
};

// Reads the arguments (recmenu [DIR], --help, --version), finds the
// programs, prepares the data directory and its links. Touches no terminal.
LaunchPlan plan_launch(const std::vector<std::string>& args, const Environment& env, const std::string& launcher_path);

}  // namespace rec::launcher
