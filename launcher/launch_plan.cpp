/*
 * Turns the command line into a plan that either ends the launcher with a status and text or names
 * the directory to start in. The arguments are read first, so help, version and usage errors
 * return before the disk is touched. The programs are found before the data directory is prepared,
 * so a failed search creates nothing; the links come last because they need both places.
 */
#include "launch_plan.hpp"

#include "program_home.hpp"
#include "program_links.hpp"

namespace rec::launcher {
namespace {

constexpr const char* kUsage = "usage: recmenu [DIR]";

// Status 2 is for a wrong command line, 1 for a place that cannot be found or prepared.
LaunchPlan end(int status, std::string error) {
  LaunchPlan plan;
  plan.exit_status = status;
  plan.error = "recmenu: " + std::move(error);
  return plan;
}

LaunchPlan answer(std::string output) {
  LaunchPlan plan;
  plan.exit_status = 0;
  plan.output = std::move(output);
  return plan;
}

}  // namespace

LaunchPlan plan_launch(const std::vector<std::string>& args, const Environment& env, const std::string& launcher_path) {
  std::optional<std::string> dir;
  bool options_end = false;
  for (const std::string& arg : args) {
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && (arg == "-h" || arg == "--help")) {
      return answer(std::string(kUsage) +
                    "\nStarts the card-file menu on the data directory DIR, creating it when missing"
                    "\n(default: $XDG_DATA_HOME/recmenu, else ~/.local/share/recmenu).\n");
    } else if (!options_end && arg == "--version") {
      return answer(std::string("recmenu ") + RECMENU_VERSION + "\n");
    } else if (!options_end && arg.size() > 1 && arg.front() == '-') {
      // A lone "-" is no option but a directory name, and so is "-x" after "--".
      return end(2, "unknown option " + arg + " (" + kUsage + ")");
    } else if (dir) {
      return end(2, std::string("one data directory only (") + kUsage + ")");
    } else {
      dir = arg;
    }
  }
  if (!dir) dir = default_data_dir(env);
  if (!dir) return end(1, "no home directory for the default data directory; name one: recmenu DIR");

  const std::optional<std::string> home = find_program_home(launcher_path);
  if (!home) return end(1, "cannot find the programs beside " + launcher_path + " or in ../lib/recmenu");
  if (auto problem = prepare_data_dir(*dir)) return end(1, *problem);
  if (auto problem = link_programs(*dir, *home)) return end(1, *problem);

  LaunchPlan plan;
  plan.dir = *dir;
  return plan;
}

}  // namespace rec::launcher
