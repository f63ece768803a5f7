#pragma once
// Where the installed programs are, found from the launcher's own place.
#include <optional>
#include <string>

namespace rec::launcher {

// The four programs that start each other as ./<name>.
inline constexpr const char* kPrograms[] = {"master", "recview", "recadd", "recsort"};

// For a launcher at <prefix>/bin/recmenu: <prefix>/lib/recmenu. A launcher
// in a build tree finds the programs beside itself. The path is canonical,
// so links made to it do not depend on how the launcher was reached; nothing
// when neither place holds a master.
std::optional<std::string> find_program_home(const std::string& launcher_path);

}  // namespace rec::launcher
