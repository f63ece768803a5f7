#include "end_of_file_notice.hpp"

#include <string>

#include "sound.hpp"

namespace rec {

ViewExit end_of_file_notice(Console& console) {
  Screen& s = console.screen;
  alert_tone(console.sound, 1);
  s.color(1, 2);
  s.locate(3, 25);
  s.print(repeat(218, 1) + repeat(196, 30) + repeat(191, 1));
  s.locate(4, 25);
  s.print(repeat(179, 1) + std::string(10, ' ') + "END OF FILE" + std::string(9, ' ') + repeat(179, 1));
  s.locate(5, 25);
  s.print(repeat(192, 1) + repeat(196, 30) + repeat(217, 1));
  console.keys.wait_key();
  return ViewExit::back_to_list;
}

}  // namespace rec
