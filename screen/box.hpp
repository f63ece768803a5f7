#pragma once
// Boxes drawn onto the screen model: every frame of every screen.
#include "screen/screen.hpp"

namespace rec {

// The code page 437 characters of a box's lines.
struct BoxLines {
  unsigned char top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};
inline constexpr BoxLines kSingleLines{218, 196, 191, 179, 192, 217};
inline constexpr BoxLines kDoubleLines{201, 205, 187, 186, 200, 188};

// Where a box stands: its top-left corner, and the cells and rows inside
// its lines (the box is two wider and two taller).
struct BoxPlace {
  int top, left;
  int width, rows;
};

// Whether the inside is blanked or left as it is, for a frame around what
// is already drawn.
enum class BoxFill { keep, blanks };

// Draws the box in the current colours, row by row from the top; the print
// position ends behind its bottom-right corner.
void draw_box(Screen& s, const BoxPlace& place, const BoxLines& lines, BoxFill fill = BoxFill::keep);

}  // namespace rec
