#pragma once
#include "screen/screen.hpp"

namespace rec {

// The box that stays on the screen while the records are sorted.
void draw_sort_notice(Screen& screen);

}  // namespace rec
