#include "sort_notice.hpp"

#include "screen/box.hpp"
#include "screen/palette.hpp"

namespace rec {

void draw_sort_notice(Screen& s) {
  s.color(palette::sort_notice);
  draw_box(s, {15, 18, 20, 2}, kDoubleLines, BoxFill::blanks);
  s.locate(16, 25);
  s.print("Sorting...");
  s.locate(17, 21);
  s.print("It may take time");
  s.locate(19, 1);  // the notice's rows end as lines: the print position stands below it
}

}  // namespace rec
