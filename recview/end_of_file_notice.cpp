/*
 * Sounds the tone and draws the notice straight onto the screen, keeping no copy of what was
 * there, since its answer leaves for the list.
 */
#include "end_of_file_notice.hpp"

#include "screen/box.hpp"
#include "screen/palette.hpp"
#include "ports/sound.hpp"

namespace rec {

ViewExit end_of_file_notice(Console& console) {
  Screen& s = console.screen;
  alert_tone(console.sound, 1);
  s.color(palette::form_ground);
  draw_box(s, {3, 25, 30, 1}, kSingleLines, BoxFill::blanks);
  s.locate(4, 36);
  s.print("END OF FILE");
  console.keys.wait_key();
  return ViewExit::back_to_list;
}

}  // namespace rec
