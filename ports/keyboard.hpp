#pragma once
// Keys as the PC delivers them: an ordinary character, or 0 and a scan code.
#include <chrono>
#include <optional>
#include <thread>

namespace rec {

// The ordinary keys the screens act on, by their character codes.
namespace key {
inline constexpr int ctrl_c = 3, ctrl_d = 4, ctrl_e = 5, ctrl_f = 6, backspace = 8, tab = 9, enter = 13, ctrl_s = 19,
                     ctrl_x = 24, esc = 27;
}  // namespace key

// The PC's scan codes of the extended keys, as they follow the 0.
namespace scan {
inline constexpr int shift_tab = 15;
inline constexpr int alt_q = 16, alt_w = 17, alt_e = 18, alt_r = 19, alt_t = 20, alt_y = 21, alt_u = 22, alt_i = 23,
                     alt_o = 24, alt_p = 25;
inline constexpr int alt_a = 30, alt_s = 31, alt_d = 32, alt_f = 33, alt_g = 34, alt_h = 35, alt_j = 36, alt_k = 37,
                     alt_l = 38;
inline constexpr int alt_z = 44, alt_x = 45, alt_c = 46, alt_v = 47, alt_b = 48, alt_n = 49, alt_m = 50;
inline constexpr int f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66, f9 = 67, f10 = 68;
inline constexpr int home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79, down = 80,
                     page_down = 81, insert = 82, del = 83;
inline constexpr int shift_f1 = 84, shift_f2 = 85, shift_f3 = 86, shift_f4 = 87, shift_f5 = 88, shift_f6 = 89,
                     shift_f7 = 90, shift_f8 = 91, shift_f9 = 92, shift_f10 = 93;
inline constexpr int ctrl_f1 = 94, ctrl_f2 = 95, ctrl_f3 = 96, ctrl_f4 = 97, ctrl_f5 = 98, ctrl_f6 = 99,
                     ctrl_f7 = 100, ctrl_f8 = 101, ctrl_f9 = 102, ctrl_f10 = 103;
inline constexpr int alt_f1 = 104, alt_f2 = 105, alt_f3 = 106, alt_f4 = 107, alt_f5 = 108, alt_f6 = 109,
                     alt_f7 = 110, alt_f8 = 111, alt_f9 = 112, alt_f10 = 113;
inline constexpr int ctrl_left = 115, ctrl_right = 116, ctrl_end = 117, ctrl_page_down = 118, ctrl_home = 119;
inline constexpr int alt_1 = 120, alt_2 = 121, alt_3 = 122, alt_4 = 123, alt_5 = 124, alt_6 = 125, alt_7 = 126,
                     alt_8 = 127, alt_9 = 128, alt_0 = 129, alt_minus = 130, alt_equals = 131;
inline constexpr int ctrl_page_up = 132, f11 = 133, f12 = 134, shift_f11 = 135, shift_f12 = 136, ctrl_f11 = 137,
                     ctrl_f12 = 138, alt_f11 = 139, alt_f12 = 140, ctrl_up = 141, ctrl_down = 145,
                     ctrl_insert = 146, ctrl_del = 147;
inline constexpr int alt_home = 151, alt_up = 152, alt_page_up = 153, alt_left = 155, alt_right = 157,
                     alt_end = 159, alt_down = 160, alt_page_down = 161, alt_insert = 162, alt_del = 163;
}  // namespace scan

// The character of a key typed in a UTF-8 terminal that code page 437 does
// not hold: it reaches the screens so that they refuse it as they refuse
// any other character, yet matches no character of a record.
inline constexpr int kForeignCharacter = 256;

// The ASCII characters and the code page's own letters, signs and lines,
// as a PC keyboard with a national layout typed them.
inline bool is_printable(int ch) { return (ch >= 32 && ch <= 126) || (ch >= 128 && ch <= 255); }

struct Key {
  int first = 0;   // the character, or 0 for an extended key
  int second = 0;  // the scan code of an extended key
  static constexpr Key plain(int ch) { return Key{ch, 0}; }
  static constexpr Key extended(int scan_code) { return Key{0, scan_code}; }
  constexpr bool is_extended() const { return first == 0; }
  // The code the key tables act on: the scan code for an extended key.
  constexpr int code() const { return is_extended() ? second : first; }
  bool operator==(const Key&) const = default;
};

// Thrown by a keyboard whose input has ended for good (the terminal hung up,
// a test's key script ran out). It is not a failure: no error box follows.
struct InputEnded {};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Returns at once: nothing, or the next key. Nothing is echoed.
  virtual std::optional<Key> poll() = 0;
  // Waits until a key arrives.
  virtual Key wait_key() = 0;
  // Waits for one character; an extended key reads as a single 0.
  int wait_char() { return wait_key().first; }
  // Waits at most the given time for a key: nothing when none came.
  virtual std::optional<Key> wait_key_for(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto k = poll()) return k;
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

}  // namespace rec
