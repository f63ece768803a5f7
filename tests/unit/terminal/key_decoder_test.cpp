/*
 * Feeds terminal byte sequences to a KeyDecoder and compares the keys that come out with PC style
 * keys, either plain codes or extended scan codes. The decoder keeps unfinished input between
 * feeds and queues finished keys, which the tests drain with has_key and pop. Calling delay_passed
 * tells it that the wait for further bytes is over, which settles a pending ESC. The cases cover
 * complete sequences, a lone ESC, broken input and sequences that arrive in pieces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/key_decoder.hpp"

using namespace rec;

namespace {

void feed(KeyDecoder& d, const std::string& bytes) {
  // Where char is signed, byte 0xc3 is held as -61; the cast turns it back into 195.
  for (char b : bytes) d.feed(static_cast<unsigned char>(b));
}

std::vector<Key> decode(const std::string& bytes, bool then_delay = true) {
  KeyDecoder d;
  std::vector<Key> keys;
  feed(d, bytes);
  // The delay must pass before the queue is drained, or an ESC at the end of the input would still
  // be held back and missing from the result.
  if (then_delay) d.delay_passed();
  while (d.has_key()) keys.push_back(d.pop());
  return keys;
}

Key ext(int scan) { return Key::extended(scan); }
Key ch(int c) { return Key::plain(c); }

}  // namespace

TEST(KeyDecoder, TerminalSequencesBecomePcKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    Key key;
  };
  // In the sequences with a second parameter, the modifier is 1 plus a bit set, with Shift as 1
  // and Ctrl as 4. So 2 means Shift and 5 means Ctrl. Typed UTF-8 comes out as code page 437: c3
  // a9 decodes to U+00E9, which is 130 there.
  const Case cases[] = {
      {"Enter", "\r", ch(13)},
      {"Backspace (DEL)", "\x7f", ch(8)},
      {"Backspace (BS)", "\x08", ch(8)},
      {"Ctrl+D", "\x04", ch(4)},
      {"Ctrl+S", "\x13", ch(19)},
      {"Up", "\x1b[A", ext(scan::up)},
      {"Up (application mode)", "\x1bOA", ext(scan::up)},
      {"Down", "\x1b[B", ext(scan::down)},
      {"Left", "\x1b[D", ext(scan::left)},
      {"Right", "\x1bOC", ext(scan::right)},
      {"Home", "\x1b[H", ext(scan::home)},
      {"Home (vt220)", "\x1b[1~", ext(scan::home)},
      {"Home (rxvt)", "\x1b[7~", ext(scan::home)},
      {"End", "\x1b[F", ext(scan::end)},
      {"End (vt220)", "\x1b[4~", ext(scan::end)},
      {"PgUp", "\x1b[5~", ext(scan::page_up)},
      {"PgDn", "\x1b[6~", ext(scan::page_down)},
      {"Ins", "\x1b[2~", ext(scan::insert)},
      {"Del", "\x1b[3~", ext(scan::del)},
      {"F1", "\x1bOP", ext(scan::f1)},
      {"F1 (Linux console)", "\x1b[[A", ext(scan::f1)},
      {"F10", "\x1b[21~", ext(scan::f10)},
      {"Ctrl+F3", "\x1b[1;5R", ext(scan::ctrl_f3)},
      {"Ctrl+F4", "\x1b[1;5S", ext(scan::ctrl_f4)},
      {"Ctrl+F5", "\x1b[15;5~", ext(scan::ctrl_f5)},
      {"Ctrl+F6", "\x1b[17;5~", ext(scan::ctrl_f6)},
      {"Ctrl+F10", "\x1b[21;5~", ext(scan::ctrl_f10)},
      {"Ctrl+F3 (rxvt)", "\x1b[13^", ext(scan::ctrl_f3)},
      {"Ctrl+Home", "\x1b[1;5H", ext(scan::ctrl_home)},
      {"Ctrl+End", "\x1b[1;5F", ext(scan::ctrl_end)},
      {"Ctrl+End (rxvt)", "\x1b[8^", ext(scan::ctrl_end)},
      {"Shift+F6", "\x1b[17;2~", ext(scan::shift_f6)},
      {"Shift+F3", "\x1b[1;2R", ext(scan::shift_f3)},
      {"Shift+F3 (Linux console, rxvt)", "\x1b[25~", ext(scan::shift_f3)},
      {"Alt+R", "\x1br", ext(scan::alt_r)},
      {"Alt+O", "\x1bo", ext(scan::alt_o)},
      {"Shift+Tab", "\x1b[Z", ext(scan::shift_tab)},
      {"keypad Enter", "\x1bOM", ch(13)},
      {"e acute typed in UTF-8", "\xc3\xa9", ch(130)},
      {"sharp s typed in UTF-8", "\xc3\x9f", ch(225)},
      {"pound sign typed in UTF-8", "\xc2\xa3", ch(156)},
      {"a double line typed in UTF-8", "\xe2\x95\x90", ch(205)},
      {"the euro sign, which code page 437 lacks", "\xe2\x82\xac", ch(rec::kForeignCharacter)},
      {"a smiley, a glyph code page 437 shows but no key types", "\xe2\x98\xba", ch(rec::kForeignCharacter)},
  };
  for (const Case& c : cases) {
    const auto keys = decode(c.bytes);
    // Exactly one key is required, so a sequence whose tail leaks out as text fails here. The
    // assertion also keeps keys[0] from being read when nothing was decoded.
    ASSERT_EQ(keys.size(), 1u) << c.name;
    EXPECT_EQ(keys[0], c.key) << c.name;
  }
}

TEST(KeyDecoder, LoneEscIsEscOnlyAfterTheDelay) {
  KeyDecoder d;
  d.feed(0x1b);
  // ESC is also the first byte of the arrow and function key sequences, so by itself it can't be
  // reported yet.
  EXPECT_FALSE(d.has_key());
  EXPECT_TRUE(d.incomplete());
  d.delay_passed();
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.pop(), ch(27));
  // A second ESC settles the first one without any delay: the first becomes key 27 and the second
  // starts the Up sequence.
  EXPECT_EQ(decode("\x1b\x1b[A"), (std::vector<Key>{ch(27), ext(scan::up)}));
}

TEST(KeyDecoder, UnknownOrBrokenSequencesAreDroppedWhole) {
  // Nothing of these may reach a field as typed text.
  for (const std::string& bytes : {std::string("\x1b[99~"), std::string("\x1b[?1;2c"), std::string("\x1b[1;5X"),
                                  std::string("\x1b[200~"), std::string("\x1bO"), std::string("\x1b["),
                                  std::string("\x1b[12;"), std::string("\x1b[>0;10;1c"), std::string("\x1b[38;5;1 q"),
                                  std::string("\xff"), std::string("\xe2\x98"), std::string("\x1b\x1b"),
                                  std::string(1, '\0')}) {
    // Only extended keys, ESC and codes from 128 up may come out, so a leaked digit, letter or
    // semicolon fails. An empty result passes this loop too, which is why the exact results are
    // pinned below.
    for (const Key& k : decode(bytes)) EXPECT_TRUE(k.is_extended() || k.first == key::esc || k.first >= 128) << "from " << bytes.size() << " bytes";
  }
  EXPECT_TRUE(decode("\x1b[99~").empty());
  // Dropping ends with the final byte of the sequence, here the tilde, so the x after it is typed
  // text again.
  EXPECT_EQ(decode("\x1b[99~x"), (std::vector<Key>{ch('x')}));
  // A control byte inside a sequence abandons it but is itself still delivered. The literal is
  // split because \x01a would be read as the single byte 0x1a.
  EXPECT_EQ(decode("\x1b[1\x01" "a"), (std::vector<Key>{ch(1), ch('a')}));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  KeyDecoder d;
  // The bytes are fed directly because decode would let the delay pass and so cut the sequence off
  // at the semicolon.
  feed(d, "\x1b[17;");
  EXPECT_FALSE(d.has_key());
  feed(d, "5~ab");
  std::vector<Key> keys;
  while (d.has_key()) keys.push_back(d.pop());
  EXPECT_EQ(keys, (std::vector<Key>{ext(scan::ctrl_f6), ch('a'), ch('b')}));
}
