/*
 * Tries for the data lock and, only when another holder has it, paints a notice over the current
 * screen and polls the keyboard until the lock comes free or Esc is pressed. The covered screen is
 * kept as a copy, and whether that copy exists tells afterwards if a notice was shown.
 */
#include "screen/lock_notice.hpp"

#include "screen/box.hpp"
#include "screen/palette.hpp"

namespace rec {

GaveUpWaiting::GaveUpWaiting()
    : Failure(code::permission_denied, std::string("gave up waiting for another program's write (") + kDataLockName + ")") {}

void draw_lock_notice(Screen& s) {
  s.color(palette::lock_notice);
  draw_box(s, {11, 20, 38, 2}, kDoubleLines);
  s.locate(12, 21);
  s.print(" Another program is writing the files ");
  s.locate(13, 21);
  s.print("  Waiting...    <Esc> to give up      ");
}

DataLock take_data_lock(Console& console) {
  std::optional<Screen> under;  // the screen the notice covers, once it is shown
  std::optional<DataLock> lock = DataLock::take(console.files, {std::nullopt,
                                                                [&] {
                                                                  under = console.screen;
                                                                  draw_lock_notice(console.screen);
                                                                  show_now(console);
                                                                },
                                                                [&] {
                                                                  // DataLock::take asks this before each retry, about
                                                                  // 50 ms apart; no key, or one other than Esc, keeps
                                                                  // the wait going.
                                                                  const auto pressed = console.keys.poll();
                                                                  return !(pressed && pressed->first == key::esc);
                                                                }});
  // Comes before the throw, so the notice leaves the screen model on giving up too.
  if (under) console.screen = *under;
  if (!lock) throw GaveUpWaiting();
  if (under) show_now(console);
  return std::move(*lock);
}

}  // namespace rec
