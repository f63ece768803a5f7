#pragma once
#include <array>
#include <optional>

#include "record/catalogue.hpp"
#include "screen/console.hpp"
#include "program_launch.hpp"
#include "storage/record_file.hpp"

namespace rec {

struct MenuState {
  int selected = 1;  // the template under the bar
  // Whole records per template; empty where the file cannot be read.
  std::array<std::optional<long>, kTemplateCount> counts{};
  // How each record file looked when it was counted.
  std::array<FileLook, kTemplateCount> looks{};
};

// Screen row of template n's line.
inline constexpr int menu_row(int n) { return 5 + n; }

void count_all(FileSystem& files, MenuState& state);
// Counts again the files that look changed since they were counted (another
// program wrote them); true when a count shown has changed.
bool count_changed(FileSystem& files, MenuState& state);
// The whole menu, painted over whatever is on the screen.
void draw_menu(Screen& s, const MenuState& state);
// A box over the menu naming what went wrong; waits for a key.
void show_problem(Console& console, const LaunchProblem& problem);

}  // namespace rec
