/*
 * Draws a frame as code page 437 text in whatever colours the caller has set. Each row is located
 * explicitly, so the box may stand anywhere on the screen.
 */
#include "screen/box.hpp"

#include <string>

namespace rec {

// The place {5, 15, 8, 1} covers rows 5 to 7 and columns 15 to 24.
void draw_box(Screen& s, const BoxPlace& place, const BoxLines& lines, BoxFill fill) {
  const auto width = static_cast<size_t>(place.width);
  const auto edge = [&](unsigned char left, unsigned char right) {
    return static_cast<char>(left) + std::string(width, static_cast<char>(lines.horizontal)) + static_cast<char>(right);
  };
  s.locate(place.top, place.left);
  s.print(edge(lines.top_left, lines.top_right));
  const std::string vertical(1, static_cast<char>(lines.vertical));
  for (int row = place.top + 1; row <= place.top + place.rows; ++row) {
    s.locate(row, place.left);
    if (fill == BoxFill::blanks) {
      s.print(vertical + std::string(width, ' ') + vertical);
    } else {
      // Two separate prints leave the cells between the lines untouched.
      s.print(vertical);
      s.locate(row, place.left + place.width + 1);
      s.print(vertical);
    }
  }
  s.locate(place.top + place.rows + 1, place.left);
  s.print(edge(lines.bottom_left, lines.bottom_right));
}

}  // namespace rec
