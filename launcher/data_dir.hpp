#pragma once
// Where the launcher keeps the user's records, and making sure it can.
#include <functional>
#include <optional>
#include <string>

namespace rec::launcher {

// Looks up an environment variable; nothing when it is unset.
using Environment = std::function<std::optional<std::string>(const std::string&)>;

// $XDG_DATA_HOME/recmenu, else ~/.local/share/recmenu; nothing when there
// is no home directory to put it in.
std::optional<std::string> default_data_dir(const Environment& env);

// Creates the directory and any missing parents (mode 0700, as the XDG
// rules ask for data directories), then checks that it can be written.
// Returns the one-line reason when it cannot be used.
std::optional<std::string> prepare_data_dir(const std::string& dir);

}  // namespace rec::launcher
