/*
 * Turns the byte stream of a terminal into PC keys. Bytes gather in pending_ until they form a
 * whole character or escape sequence, and finished keys wait in a queue until popped. Since a lone
 * Esc looks like the start of a sequence, it is decided only by the next byte or by delay_passed,
 * which the caller has to call when no more bytes come.
 */
#include "key_decoder.hpp"

#include <optional>
#include <vector>

#include "cp437.hpp"

namespace rec {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr size_t kLongestSequence = 32;

// The order is that of the columns in function_key's tables.
enum Modifier { none, shift, alt, ctrl };

// xterm's modifier parameter: 1 plus the bits shift 1, alt 2, ctrl 4.
Modifier modifier_of(int parameter) {
  // Parameter 5 leaves bits 4, Ctrl. When several are held, Ctrl wins over Alt and Alt over Shift;
  // a missing parameter, -1 or 0, means none.
  const int bits = parameter > 1 ? parameter - 1 : 0;
  if (bits & 4) return ctrl;
  if (bits & 2) return alt;
  if (bits & 1) return shift;
  return none;
}

std::optional<Key> function_key(int f, Modifier m) {
  if (f >= 1 && f <= 10) {
    // Shift+F3 gives 84 + 3 - 1 = 86. F11 and F12 do not continue these runs, so they have tables
    // of their own.
    static constexpr int base[] = {59, 84, 104, 94};  // none, shift, alt, ctrl
    return Key::extended(base[m] + f - 1);
  }
  static constexpr int f11[] = {133, 135, 139, 137}, f12[] = {134, 136, 140, 138};
  if (f == 11) return Key::extended(f11[m]);
  if (f == 12) return Key::extended(f12[m]);
  return std::nullopt;
}

// These values index the three tables in edit_key, so a change of order here must be made there
// too.
enum EditKey { home, up, page_up, left, right, end, down, page_down, insert, del };

Key edit_key(EditKey k, Modifier m) {
  static constexpr int plain[] = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
  static constexpr int with_ctrl[] = {119, 141, 132, 115, 116, 117, 145, 118, 146, 147};
  static constexpr int with_alt[] = {151, 152, 153, 155, 157, 159, 160, 161, 162, 163};
  if (m == ctrl) return Key::extended(with_ctrl[k]);
  if (m == alt) return Key::extended(with_alt[k]);
  // Shift has no codes of its own here: Shift+Up reads as Up.
  return Key::extended(plain[k]);
}

std::optional<EditKey> letter_key(char final) {
  switch (final) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    default: return std::nullopt;
  }
}

// CSI n ~ (and rxvt's ^ for Ctrl, $ for Shift, @ for both).
std::optional<Key> tilde_key(int n, Modifier m) {
  switch (n) {
    case 1: case 7: return edit_key(home, m);
    case 2: return edit_key(insert, m);
    case 3: return edit_key(del, m);
    case 4: case 8: return edit_key(end, m);
    case 5: return edit_key(page_up, m);
    case 6: return edit_key(page_down, m);
    // The numbers skip 16 and 22, so the offset grows by one after each gap: 15 is F5, 17 is F6,
    // 21 is F10 and 23 is F11.
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10, m);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11, m);
    case 23: case 24: return function_key(n - 12, m);
    default: return std::nullopt;
  }
}

std::optional<Key> csi_key(const std::string& parameters, char final) {
  std::vector<int> p;
  // -1 marks a parameter left empty, as distinct from a 0 that was sent.
  int value = -1;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      // The limit also keeps a long run of digits from overflowing the int.
      if (value > 9999) return std::nullopt;
    } else if (c == ';') {
      p.push_back(value);
      value = -1;
    } else {
      return std::nullopt;  // private markers: reports, not keys
    }
  }
  // The last parameter has no semicolon after it. This push also means p is never empty, so p[0]
  // below is valid even for a sequence without parameters.
  p.push_back(value);
  // The modifier is the second parameter: "1;5" with final A is Ctrl+Up, extended code 141.
  const Modifier m = modifier_of(p.size() > 1 ? p[1] : 1);
  if (auto k = letter_key(final)) return edit_key(*k, m);
  if (final >= 'P' && final <= 'S') return function_key(final - 'P' + 1, m);
  if (final == 'Z') return Key::extended(15);  // Shift+Tab
  if (final == '~') return tilde_key(p[0], m);
  if (final == '^') return tilde_key(p[0], ctrl);
  if (final == '$') return tilde_key(p[0], shift);
  if (final == '@') return tilde_key(p[0], ctrl);
  return std::nullopt;
}

std::optional<Key> ss3_key(int modifier, char final) {
  const Modifier m = modifier_of(modifier);
  if (auto k = letter_key(final)) return edit_key(*k, m);
  if (final >= 'P' && final <= 'S') return function_key(final - 'P' + 1, m);
  if (final == 'M') return Key::plain(13);
  // The keypad sends its digits as p to y, so p is 0 and y is 9.
  if (final >= 'p' && final <= 'y') return Key::plain('0' + (final - 'p'));
  switch (final) {
    case 'j': return Key::plain('*');
    case 'k': return Key::plain('+');
    case 'l': return Key::plain(',');
    case 'm': return Key::plain('-');
    case 'n': return Key::plain('.');
    case 'o': return Key::plain('/');
    default: return std::nullopt;
  }
}

// Alt with a letter or digit gives the PC's Alt scan codes.
std::optional<Key> alt_key(unsigned char c) {
  // Indexed by letter, not in order of code, because scan codes follow the rows of the keyboard:
  // R, index 17, is 19.
  static constexpr int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (c >= 'a' && c <= 'z') return Key::extended(letters[c - 'a']);
  if (c >= 'A' && c <= 'Z') return Key::extended(letters[c - 'A']);
  if (c >= '1' && c <= '9') return Key::extended(120 + (c - '1'));
  if (c == '0') return Key::extended(129);
  if (c == '-') return Key::extended(130);
  if (c == '=') return Key::extended(131);
  return std::nullopt;
}

}  // namespace

void KeyDecoder::feed(unsigned char byte) {
  pending_.push_back(static_cast<char>(byte));
  parse();
}

// Called when the wait for more bytes is over. Only a lone Esc becomes a key; any other unfinished
// sequence or character is dropped.
void KeyDecoder::delay_passed() {
  if (pending_.size() == 1 && static_cast<unsigned char>(pending_[0]) == kEsc) emit(Key::plain(27));
  pending_.clear();
}

// The queue must hold a key; front on an empty one is undefined.
Key KeyDecoder::pop() {
  Key k = keys_.front();
  keys_.pop_front();
  return k;
}

// Takes as many whole keys as pending_ holds and stops at the first unfinished one, which stays
// for the next feed.
void KeyDecoder::parse() {
  while (!pending_.empty()) {
    const auto c = static_cast<unsigned char>(pending_[0]);
    if (c == kEsc) {
      if (!parse_escape()) return;
    } else if (c >= 0x80) {
      const size_t before = pending_.size();
      parse_utf8();
      // An unchanged size is parse_utf8's sign that bytes are still to come; without this check
      // the loop would never end.
      if (pending_.size() == before) return;
    } else {
      pending_.erase(0, 1);
      if (c == 0x7F) emit(Key::plain(8));  // the Backspace of most terminals
      else if (c != 0) emit(Key::plain(c));  // a 0 byte would read as an extended key
    }
  }
}

// Returns false when more bytes are needed, leaving pending_ as it is, and true when it has
// removed something, with or without a key, so that parse goes on.
bool KeyDecoder::parse_escape() {
  const size_t n = pending_.size();
  if (n == 1) return false;
  const auto b1 = static_cast<unsigned char>(pending_[1]);
  if (b1 == '[') {
    if (n == 2) return false;
    if (pending_[2] == '[') {  // the Linux console's F1 to F5
      if (n == 3) return false;
      const char f = pending_[3];
      pending_.erase(0, 4);
      if (f >= 'A' && f <= 'E') emit(Key::extended(scan::f1 + (f - 'A')));
      return true;
    }
    // Parameter bytes come first, then intermediate ones, then one final byte that ends the
    // sequence.
    size_t i = 2;
    while (i < n && pending_[i] >= 0x30 && pending_[i] <= 0x3F) ++i;
    const size_t parameters_end = i;
    while (i < n && pending_[i] >= 0x20 && pending_[i] <= 0x2F) ++i;
    if (i == n) {
      // A sequence that never ends is given up after 32 bytes, or it would swallow all later
      // typing.
      if (n > kLongestSequence) pending_.clear();
      return n > kLongestSequence;
    }
    const auto final = static_cast<unsigned char>(pending_[i]);
    if (final < 0x40 || final > 0x7E) {  // broken sequence: drop it, keep the byte
      pending_.erase(0, i);
      return true;
    }
    const std::string parameters = pending_.substr(2, parameters_end - 2);
    const bool intermediates = i != parameters_end;
    pending_.erase(0, i + 1);
    if (!intermediates)
      if (auto k = csi_key(parameters, static_cast<char>(final))) emit(*k);
    return true;
  }
  if (b1 == 'O') {
    size_t i = 2;
    // At most four digits are read, so the modifier cannot overflow; with none it stays 0, which
    // means no modifier.
    int modifier = 0;
    while (i < n && pending_[i] >= '0' && pending_[i] <= '9' && i < 6) modifier = modifier * 10 + (pending_[i++] - '0');
    if (i == n) return false;
    const char final = pending_[i];
    pending_.erase(0, i + 1);
    if (auto k = ss3_key(modifier, final)) emit(*k);
    return true;
  }
  if (b1 >= 0x20 && b1 < 0x7F) {
    pending_.erase(0, 2);
    if (auto k = alt_key(b1)) emit(*k);
    return true;
  }
  // ESC ESC, or ESC and a control character: the Esc key, then the rest.
  pending_.erase(0, 1);
  // Only the first Esc is removed, so a second one is judged afresh as the start of a sequence.
  emit(Key::plain(27));
  return true;
}

void KeyDecoder::parse_utf8() {
  const auto lead = static_cast<unsigned char>(pending_[0]);
  size_t length = 0;
  char32_t c = 0;
  // Bytes that cannot start a character, such as a stray continuation byte, leave the length 0 and
  // are dropped one at a time.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07;
  if (length == 0) {
    pending_.erase(0, 1);
    return;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= pending_.size()) return;  // wait for the rest
    const auto b = static_cast<unsigned char>(pending_[i]);
    if ((b & 0xC0) != 0x80) {
      // The byte that broke the character stays, since it may be a key of its own.
      pending_.erase(0, i);
      return;
    }
    // Each continuation byte adds six bits: C3 A9 gives 3 * 64 + 41 = 233.
    c = (c << 6) | (b & 0x3F);
  }
  pending_.erase(0, length);
  // A character typed in a UTF-8 terminal arrives as its code page 437
  // byte, as a PC keyboard with a national layout gave it; the control-like
  // glyphs below 128 are never produced this way.
  if (auto b = unicode_to_cp437(c); b && *b >= 0x80) emit(Key::plain(*b));
  else emit(Key::plain(kForeignCharacter));
}

}  // namespace rec
