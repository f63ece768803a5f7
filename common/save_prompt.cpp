/*
 * Draws a three-row question box over the current screen and waits for y or n in either case; any
 * other character sounds a tone and the wait goes on.
 */
#include "save_prompt.hpp"

#include "screen.hpp"
#include "sound.hpp"

namespace rec {

bool ask_to_save(Console& console) {
  Screen& s = console.screen;
  s.color(4, 7);
  s.locate(15, 25);
  s.print(repeat(201, 1) + repeat(205, 25) + repeat(187, 1));
  s.locate(16, 25);
  s.print(repeat(186, 1) + "  Save the record ? Y/N  " + repeat(186, 1));
  s.locate(17, 25);
  s.print(repeat(200, 1) + repeat(205, 25) + repeat(188, 1));
  for (;;) {
    const int c = console.keys.wait_char();
    if (c == 'y' || c == 'Y') return true;
    if (c == 'n' || c == 'N') return false;
    alert_tone(console.sound, 3);
  }
}

}  // namespace rec
