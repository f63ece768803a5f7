#pragma once
#include <string_view>

#include "screen/console.hpp"

namespace rec {

enum class Buttons { ok = 0, ok_cancel = 1, yes_no = 4 };

// Which button is selected when the box opens; a question whose answer
// loses data starts on the last one (No), so that Enter alone is safe.
enum class Preselect { first_button, last_button };

namespace answer {
inline constexpr int ok = 1, cancel = 2, yes = 6, no = 7;
}

// A modal box over the current screen, the prompt on one line or on two
// parted by a line end: Enter takes the selected button (the
// first at the start, unless told otherwise), the access keys (O, C; Y, N)
// choose directly, Left, Right and Tab move the selection, Esc chooses the
// last button. The screen under the box is not restored: every caller
// leaves, clears or restores it next.
int message_box(Console& console, std::string_view prompt, Buttons buttons,
                Preselect preselect = Preselect::first_button);

}  // namespace rec
