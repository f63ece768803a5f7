/*
 * Keeps a link per program in the data directory, pointing into the program home. For each name
 * link_programs makes a missing link, leaves one that is_our_link does not recognise, and swaps an
 * outdated one through replace_link. The first failure ends the pass with its reason; links made
 * before it stay, and a later run with the same home passes over them.
 */
#include "program_links.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "program_home.hpp"
#include "storage/file_system.hpp"

namespace rec::launcher {
namespace {

// Matches whole path components: "/opt/bin" ends with "bin", "/opt/sbin" does not.
bool ends_with_dir(std::string_view parent, std::string_view dir) {
  if (parent == dir) return true;
  return parent.size() > dir.size() && parent.ends_with(dir) && parent[parent.size() - dir.size() - 1] == '/';
}

std::optional<std::string> read_link(const std::string& path) {
  std::string target;
  if (posix_files().read_link(path, target) < 0) return std::nullopt;
  return target;
}

// Looks at the name itself without following a link, so a dangling link still counts as there.
bool is_there(const std::string& path) {
  struct stat st{};
  return posix_files().path_status(path, st, false) == 0;
}

std::string failed(const std::string& what, const std::string& path, int err) {
  return "cannot " + what + " " + path + ": " + std::strerror(err);
}

// A new link takes the old one's place in one rename, so that a crash
// leaves either the old link or the new one, never none.
std::optional<std::string> replace_link(const std::string& dir, const std::string& name, const std::string& target) {
  const std::string path = dir + "/" + name;
  const std::string temporary = dir + "/.recmenu-link-" + name;
  FileSystem& files = posix_files();
  files.unlink(temporary);  // left over from an interrupted start
  if (files.make_link(target, temporary) != 0) return failed("create the link", temporary, errno);
  if (files.rename(temporary, path) != 0) {
    // The clean-up below may change errno, so the rename's reason is kept first.
    const int err = errno;
    files.unlink(temporary);
    return failed("replace the link", path, err);
  }
  return std::nullopt;
}

}  // namespace

bool is_our_link(const std::string& dir, std::string_view target, std::string_view name) {
  const size_t slash = target.rfind('/');
  // A link master to /opt/lib/recmenu/recview is refused here, because the names must agree.
  if (slash == std::string_view::npos || target.substr(slash + 1) != name) return false;
  const std::string_view parent = target.substr(0, slash);
  if (ends_with_dir(parent, "lib/recmenu")) return true;
  if (!ends_with_dir(parent, "bin")) return false;
  // With dir /home/u/data, the target ../build/bin/master is looked for in
  // /home/u/data/../build/bin.
  const std::string bin = (target.front() == '/' ? std::string() : dir + "/") + std::string(parent);
  if (!is_there(bin + "/" + std::string(name))) return true;  // gone: not a program of anyone's
  // One program missing is enough to take this for the user's own bin.
  for (const char* program : kPrograms)
    if (!is_there(bin + "/" + program)) return false;
  return true;
}

std::optional<std::string> link_programs(const std::string& dir, const std::string& program_home) {
  for (const char* name : kPrograms) {
    const std::string target = program_home + "/" + name;
    FileSystem& files = posix_files();
    if (files.access(target, X_OK) != 0) continue;  // not built or not installed
    const std::string path = dir + "/" + name;
    struct stat st{};
    if (files.path_status(path, st, false) != 0) {
      // Only a name known to be absent is filled; after any other failure it is unknown what
      // stands there.
      if (errno != ENOENT) return failed("examine", path, errno);
      if (files.make_link(target, path) != 0) return failed("create the link", path, errno);
      continue;
    }
    if (!S_ISLNK(st.st_mode)) continue;  // the user's own program: kept, and started
    const std::optional<std::string> current = read_link(path);
    if (!current) return failed("read the link", path, errno);
    if (*current == target || !is_our_link(dir, *current, name)) continue;
    if (auto problem = replace_link(dir, name, target)) return problem;
  }
  return std::nullopt;
}

}  // namespace rec::launcher
