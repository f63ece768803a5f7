/*
 * Draws the question into the console's screen and loops on typed characters until one decides;
 * the box is still in the screen on return.
 */
#include "screen/save_prompt.hpp"

#include "screen/box.hpp"
#include "screen/palette.hpp"
#include "ports/sound.hpp"

namespace rec {

bool ask_to_save(Console& console) {
  Screen& s = console.screen;
  s.color(palette::box_frame);
  draw_box(s, {15, 25, 25, 1}, kDoubleLines);
  s.locate(16, 26);
  s.print("  Save the record ? Y/N  ");
  for (;;) {
    const int c = console.keys.wait_char();
    if (c == 'y' || c == 'Y') return true;
    if (c == 'n' || c == 'N') return false;
    alert_tone(console.sound, 3);
  }
}

}  // namespace rec
