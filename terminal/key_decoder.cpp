#include "terminal/key_decoder.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "record/cp437.hpp"

namespace rec {
namespace {

constexpr unsigned char kEsc = key::esc;
constexpr size_t kLongestSequence = 32;

// xterm's modifier parameter: 1 plus the bits shift 1, alt 2, ctrl 4. Where
// several are held, the PC had a scan code for only one: ctrl, then alt.
enum Modifier { none, shift, alt, ctrl };

Modifier modifier_of(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  if (bits & 4) return ctrl;
  if (bits & 2) return alt;
  if (bits & 1) return shift;
  return none;
}

// The PC key a sequence stands for, with each modifier.
struct Meaning {
  Key with[4];  // by Modifier
};

constexpr Meaning same(Key k) { return {{k, k, k, k}}; }
constexpr Meaning same(int scan_code) { return same(Key::extended(scan_code)); }
// The PC had no Shift codes for the editing keys: Shift is the key itself.
constexpr Meaning editing(int plain, int with_ctrl, int with_alt) {
  const Key k = Key::extended(plain);
  return {{k, k, Key::extended(with_alt), Key::extended(with_ctrl)}};
}
constexpr Meaning function(int plain, int with_shift, int with_ctrl, int with_alt) {
  return {{Key::extended(plain), Key::extended(with_shift), Key::extended(with_alt), Key::extended(with_ctrl)}};
}

using namespace scan;
constexpr Meaning kHome = editing(home, ctrl_home, alt_home), kUp = editing(up, ctrl_up, alt_up),
                  kPageUp = editing(page_up, ctrl_page_up, alt_page_up), kLeft = editing(left, ctrl_left, alt_left),
                  kRight = editing(right, ctrl_right, alt_right), kEnd = editing(end, ctrl_end, alt_end),
                  kDown = editing(down, ctrl_down, alt_down),
                  kPageDown = editing(page_down, ctrl_page_down, alt_page_down),
                  kInsert = editing(insert, ctrl_insert, alt_insert), kDel = editing(del, ctrl_del, alt_del);
constexpr Meaning kF1 = function(f1, shift_f1, ctrl_f1, alt_f1), kF2 = function(f2, shift_f2, ctrl_f2, alt_f2),
                  kF3 = function(f3, shift_f3, ctrl_f3, alt_f3), kF4 = function(f4, shift_f4, ctrl_f4, alt_f4),
                  kF5 = function(f5, shift_f5, ctrl_f5, alt_f5), kF6 = function(f6, shift_f6, ctrl_f6, alt_f6),
                  kF7 = function(f7, shift_f7, ctrl_f7, alt_f7), kF8 = function(f8, shift_f8, ctrl_f8, alt_f8),
                  kF9 = function(f9, shift_f9, ctrl_f9, alt_f9), kF10 = function(f10, shift_f10, ctrl_f10, alt_f10),
                  kF11 = function(f11, shift_f11, ctrl_f11, alt_f11), kF12 = function(f12, shift_f12, ctrl_f12, alt_f12);
constexpr Meaning plain(int ch) { return same(Key::plain(ch)); }

struct Sequence {
  std::string_view bytes;
  Meaning meaning;
};

// Every sequence the decoder knows, in the form it is looked up in: CSI and
// SS3 without their modifier parameter (\e[1;5A is \e[A with Ctrl,
// \e[5;5~ is \e[5~ with Ctrl, \eO5P is \eOP with Ctrl), and Esc with a
// letter in lower case.
constexpr Sequence kSequences[] = {
    // Cursor keys, in normal and application mode.
    {"\033[A", kUp}, {"\033[B", kDown}, {"\033[C", kRight}, {"\033[D", kLeft}, {"\033[H", kHome}, {"\033[F", kEnd},
    {"\033OA", kUp}, {"\033OB", kDown}, {"\033OC", kRight}, {"\033OD", kLeft}, {"\033OH", kHome}, {"\033OF", kEnd},
    // The editing keys; 7 and 8 are rxvt's Home and End.
    {"\033[1~", kHome}, {"\033[2~", kInsert}, {"\033[3~", kDel}, {"\033[4~", kEnd}, {"\033[5~", kPageUp},
    {"\033[6~", kPageDown}, {"\033[7~", kHome}, {"\033[8~", kEnd},
    // Function keys; F1 to F5 of the Linux console as \e[[A to \e[[E.
    {"\033OP", kF1}, {"\033OQ", kF2}, {"\033OR", kF3}, {"\033OS", kF4},
    {"\033[P", kF1}, {"\033[Q", kF2}, {"\033[R", kF3}, {"\033[S", kF4},
    {"\033[11~", kF1}, {"\033[12~", kF2}, {"\033[13~", kF3}, {"\033[14~", kF4}, {"\033[15~", kF5},
    {"\033[17~", kF6}, {"\033[18~", kF7}, {"\033[19~", kF8}, {"\033[20~", kF9}, {"\033[21~", kF10},
    {"\033[23~", kF11}, {"\033[24~", kF12},
    // Shift+F3 (the list's find-back key) of the Linux console and rxvt,
    // which send xterm's F13 for it.
    {"\033[25~", function(shift_f3, shift_f3, ctrl_f3, alt_f3)},
    {"\033[[A", kF1}, {"\033[[B", kF2}, {"\033[[C", kF3}, {"\033[[D", kF4}, {"\033[[E", kF5},
    {"\033[Z", same(shift_tab)},
    // The keypad in application mode: its Enter, digits and signs.
    {"\033OM", plain(key::enter)},
    {"\033Op", plain('0')}, {"\033Oq", plain('1')}, {"\033Or", plain('2')}, {"\033Os", plain('3')},
    {"\033Ot", plain('4')}, {"\033Ou", plain('5')}, {"\033Ov", plain('6')}, {"\033Ow", plain('7')},
    {"\033Ox", plain('8')}, {"\033Oy", plain('9')},
    {"\033Oj", plain('*')}, {"\033Ok", plain('+')}, {"\033Ol", plain(',')}, {"\033Om", plain('-')},
    {"\033On", plain('.')}, {"\033Oo", plain('/')},
    // Alt with a letter, a digit, minus or equals: Esc in front of it.
    {"\033a", same(alt_a)}, {"\033b", same(alt_b)}, {"\033c", same(alt_c)}, {"\033d", same(alt_d)},
    {"\033e", same(alt_e)}, {"\033f", same(alt_f)}, {"\033g", same(alt_g)}, {"\033h", same(alt_h)},
    {"\033i", same(alt_i)}, {"\033j", same(alt_j)}, {"\033k", same(alt_k)}, {"\033l", same(alt_l)},
    {"\033m", same(alt_m)}, {"\033n", same(alt_n)}, {"\033o", same(alt_o)}, {"\033p", same(alt_p)},
    {"\033q", same(alt_q)}, {"\033r", same(alt_r)}, {"\033s", same(alt_s)}, {"\033t", same(alt_t)},
    {"\033u", same(alt_u)}, {"\033v", same(alt_v)}, {"\033w", same(alt_w)}, {"\033x", same(alt_x)},
    {"\033y", same(alt_y)}, {"\033z", same(alt_z)},
    {"\0331", same(alt_1)}, {"\0332", same(alt_2)}, {"\0333", same(alt_3)}, {"\0334", same(alt_4)},
    {"\0335", same(alt_5)}, {"\0336", same(alt_6)}, {"\0337", same(alt_7)}, {"\0338", same(alt_8)},
    {"\0339", same(alt_9)}, {"\0330", same(alt_0)}, {"\033-", same(alt_minus)}, {"\033=", same(alt_equals)},
};

std::optional<Key> key_for(const std::string& sequence, Modifier m) {
  for (const Sequence& s : kSequences)
    if (s.bytes == sequence) return s.meaning.with[m];
  return std::nullopt;
}

// A CSI sequence by its parameters and final byte, as it is looked up.
std::optional<Key> csi_key(const std::string& parameters, char final) {
  std::vector<int> p;
  int value = -1;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) return std::nullopt;
    } else if (c == ';') {
      p.push_back(value);
      value = -1;
    } else {
      return std::nullopt;  // private markers: reports, not keys
    }
  }
  p.push_back(value);
  Modifier m = modifier_of(p.size() > 1 ? p[1] : 1);
  // rxvt ends its modified editing and function keys with ^ for Ctrl, $ for
  // Shift and @ for both.
  switch (final) {
    case '^': case '@': m = ctrl; break;
    case '$': m = shift; break;
    case '~': break;
    default: return key_for(std::string("\033[") + final, m);  // the number, if any, means nothing
  }
  if (p[0] < 0) return std::nullopt;
  return key_for("\033[" + std::to_string(p[0]) + "~", m);
}

}  // namespace

void KeyDecoder::feed(unsigned char byte) {
  pending_.push_back(static_cast<char>(byte));
  parse();
}

void KeyDecoder::delay_passed() {
  if (pending_.size() == 1 && static_cast<unsigned char>(pending_[0]) == kEsc) emit(Key::plain(key::esc));
  pending_.clear();
}

Key KeyDecoder::pop() {
  Key k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::parse() {
  while (!pending_.empty()) {
    const auto c = static_cast<unsigned char>(pending_[0]);
    if (c == kEsc) {
      if (!parse_escape()) return;
    } else if (c >= 0x80) {
      const size_t before = pending_.size();
      parse_utf8();
      if (pending_.size() == before) return;
    } else {
      pending_.erase(0, 1);
      if (c == 0x7F) emit(Key::plain(key::backspace));  // the Backspace of most terminals
      else if (c != 0) emit(Key::plain(c));  // a 0 byte would read as an extended key
    }
  }
}

bool KeyDecoder::parse_escape() {
  const size_t n = pending_.size();
  if (n == 1) return false;
  const auto b1 = static_cast<unsigned char>(pending_[1]);
  if (b1 == '[') {
    if (n == 2) return false;
    if (pending_[2] == '[') {  // the Linux console's F1 to F5
      if (n == 3) return false;
      const std::string sequence = pending_.substr(0, 4);
      pending_.erase(0, 4);
      if (auto k = key_for(sequence, none)) emit(*k);
      return true;
    }
    size_t i = 2;
    while (i < n && pending_[i] >= 0x30 && pending_[i] <= 0x3F) ++i;
    const size_t parameters_end = i;
    while (i < n && pending_[i] >= 0x20 && pending_[i] <= 0x2F) ++i;
    if (i == n) {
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
    int modifier = 0;
    while (i < n && pending_[i] >= '0' && pending_[i] <= '9' && i < 6) modifier = modifier * 10 + (pending_[i++] - '0');
    if (i == n) return false;
    const std::string sequence = std::string("\033O") + pending_[i];
    pending_.erase(0, i + 1);
    if (auto k = key_for(sequence, modifier_of(modifier))) emit(*k);
    return true;
  }
  if (b1 >= 0x20 && b1 < 0x7F) {
    pending_.erase(0, 2);
    // Shift is not told apart: Esc and a capital is Alt with the letter.
    const char c = b1 >= 'A' && b1 <= 'Z' ? static_cast<char>(b1 - 'A' + 'a') : static_cast<char>(b1);
    if (auto k = key_for(std::string("\033") + c, none)) emit(*k);
    return true;
  }
  // ESC ESC, or ESC and a control character: the Esc key, then the rest.
  pending_.erase(0, 1);
  emit(Key::plain(key::esc));
  return true;
}

void KeyDecoder::parse_utf8() {
  const auto lead = static_cast<unsigned char>(pending_[0]);
  size_t length = 0;
  char32_t c = 0;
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
      pending_.erase(0, i);
      return;
    }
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
