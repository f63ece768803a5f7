#pragma once
// Keys as the PC delivers them: an ordinary character, or 0 and a scan code.
#include <chrono>
#include <optional>
#include <thread>

namespace rec {

namespace scan {
inline constexpr int alt_r = 19, alt_o = 24;
inline constexpr int f1 = 59, f3 = 61, f10 = 68, shift_f3 = 86;
inline constexpr int home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79, down = 80,
                     page_down = 81, insert = 82, del = 83;
inline constexpr int ctrl_f3 = 96, ctrl_f4 = 97, ctrl_f5 = 98, ctrl_f6 = 99, ctrl_f10 = 103;
inline constexpr int ctrl_end = 117, ctrl_home = 119;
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
  static Key plain(int ch) { return Key{ch, 0}; }
  static Key extended(int scan_code) { return Key{0, scan_code}; }
  bool is_extended() const { return first == 0; }
  // The code the key tables act on: the scan code for an extended key.
  int code() const { return is_extended() ? second : first; }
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
