#include "sort_notice.hpp"

#include <string>

namespace rec {

void draw_sort_notice(Screen& s) {
  s.color(11, 6);
  s.locate(15, 18);
  s.print_line(repeat(201, 1) + repeat(205, 20) + repeat(187, 1));
  s.locate(16, 18);
  s.print(repeat(186, 1));
  s.tab(25);
  s.print("Sorting...");
  s.print(std::string(4, ' '));
  s.print_line(repeat(186, 1));
  s.locate(17, 18);
  s.print(repeat(186, 1));
  s.tab(21);
  s.print("It may take time  ");
  s.print_line(repeat(186, 1));
  s.locate(18, 18);
  s.print_line(repeat(200, 1) + repeat(205, 20) + repeat(188, 1));
}

}  // namespace rec
