// recmenu [DIR]: the card-file menu on a data directory of the user's.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launch_plan.hpp"
#include "storage/file_system.hpp"

int main(int argc, char** argv) {
  using namespace rec::launcher;
  std::string launcher_path;
  if (rec::posix_files().read_link("/proc/self/exe", launcher_path) != 0 || launcher_path.empty()) launcher_path = argv[0];

  const Environment env = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  const LaunchPlan plan = plan_launch(std::vector<std::string>(argv + 1, argv + argc), env, launcher_path);
  if (plan.exit_status) {
    std::fputs(plan.output.c_str(), stdout);
    if (!plan.error.empty()) std::fprintf(stderr, "%s\n", plan.error.c_str());
    return *plan.exit_status;
  }

  if (::chdir(plan.dir.c_str()) != 0) {
    std::fprintf(stderr, "recmenu: cannot enter the data directory %s: %s\n", plan.dir.c_str(), std::strerror(errno));
    return 1;
  }
  // The menu and the programs it starts hand over to each other as
  // ./<name>, so the menu is started the same way.
  ::execl("./master", "master", static_cast<char*>(nullptr));
  std::fprintf(stderr, "recmenu: cannot start %s/master: %s\n", plan.dir.c_str(), std::strerror(errno));
  return 1;
}
