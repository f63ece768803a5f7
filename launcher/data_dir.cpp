#include "data_dir.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage/file_system.hpp"

namespace rec::launcher {
namespace {

bool is_directory(const std::string& path) {
  struct stat st{};
  return posix_files().path_status(path, st, true) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p: returns 0 or the errno of the step that failed.
int make_directories(const std::string& dir) {
  for (size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
    const std::string prefix = dir.substr(0, at);
    if (!prefix.empty() && posix_files().make_directory(prefix, 0700) != 0 && errno != EEXIST) return errno;
    if (at == std::string::npos) break;
  }
  return 0;
}

}  // namespace

std::optional<std::string> default_data_dir(const Environment& env) {
  // The XDG rules have relative values ignored.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') return *xdg + "/recmenu";
  std::optional<std::string> home = env("HOME");
  if (!home || home->empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) home = pw->pw_dir;
  }
  if (!home || home->empty()) return std::nullopt;
  return *home + "/.local/share/recmenu";
}

std::optional<std::string> prepare_data_dir(const std::string& dir) {
  if (dir.empty()) return "the data directory name is empty";
  if (const int err = make_directories(dir); err != 0 && !is_directory(dir))
    return "cannot create the data directory " + dir + ": " + std::strerror(err);
  if (!is_directory(dir)) return dir + " is not a directory";
  // The menu writes template.idx and the programs their record files here;
  // finding out now keeps the failure out of a full-screen program.
  if (posix_files().access(dir, W_OK | X_OK) != 0)
    return "cannot write in the data directory " + dir + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace rec::launcher
