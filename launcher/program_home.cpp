/*
 * Looks in ../lib/recmenu from the launcher's directory, then in that directory itself, and takes
 * the first that resolves and holds an executable master.
 */
#include "program_home.hpp"

#include <unistd.h>

#include "storage/file_system.hpp"

namespace rec::launcher {
namespace {

std::optional<std::string> canonical_holding_master(const std::string& dir) {
  std::string home;
  if (posix_files().real_path(dir, home) != 0) return std::nullopt;
  if (posix_files().access(home + "/master", X_OK) != 0) return std::nullopt;
  return home;
}

}  // namespace

std::optional<std::string> find_program_home(const std::string& launcher_path) {
  const size_t slash = launcher_path.rfind('/');
  // /opt/bin/recmenu gives /opt/bin; a bare recmenu, with no slash, gives the current directory.
  const std::string own_dir = slash == std::string::npos ? "." : launcher_path.substr(0, slash);
  if (auto installed = canonical_holding_master(own_dir + "/../lib/recmenu")) return installed;
  return canonical_holding_master(own_dir);
}

}  // namespace rec::launcher
