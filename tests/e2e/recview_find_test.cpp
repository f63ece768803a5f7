// Home, End, type-ahead and find in the real recview, keys as xterm sends them.
#include <gtest/gtest.h>

#include <string>

#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

// Checks how the list's bar moves by Home, End, type-ahead and find, reading the bar's place from
// the colour of a keyword cell. A page shows 13 records on rows 7 to 19, so a record's row tells
// which page is up. Records are 945 bytes, with text in the keyword and first field only, since
// find looks in both. The steps of the first test build on each other: each search starts from
// where the last one left the bar.
std::string record(std::string keyword, std::string field1 = "") {
  keyword.resize(25, ' ');
  field1.resize(40, ' ');
  return keyword + field1 + std::string(22 * 40, ' ');
}

}  // namespace

TEST(RecviewFind, EndTypeAheadAndFindWithF3AndShiftF3) {
  DataDir dir;
  dir.write("template.idx", "2\n");
  std::string file;
  for (int i = 1; i <= 30; ++i) file += record("Title " + std::to_string(i));
  // These become records 31, 32 and 33; on the last page, which starts at 21, they stand on rows
  // 17, 18 and 19.
  file += record("Moby Dick", "Melville") + record("mrs dalloway", "Woolf") + record("Zorba", "Kazantzakis, melville?");
  dir.write("qkbook.dat", file);
  PtySession s(dir.path(), "recview");
  ASSERT_TRUE(s.wait_for("Title 13")) << s.screen_dump();

  s.send(keys::end);
  ASSERT_TRUE(s.wait_for("Zorba")) << s.screen_dump();
  EXPECT_EQ(s.text(19, 25, 34), " 33    │Zorba                    │");
  EXPECT_EQ(s.colour(19, 33), (CellColour{4, 7}));
  s.send(keys::home);
  // The space after the 1 keeps "Title 10" to "Title 13" from matching.
  ASSERT_TRUE(s.wait_for("Title 1 ")) << s.screen_dump();
  EXPECT_EQ(s.colour(7, 33), (CellColour{4, 7}));

  // Type-ahead: the box while typing, gone after a second's pause.
  s.send("mr");
  ASSERT_TRUE(s.wait_for("│mr ")) << s.screen_dump();
  EXPECT_EQ(s.text(3, 32, 4), "│mr ");
  EXPECT_EQ(s.text(18, 25, 20), " 32    │mrs dalloway");  // the last page
  EXPECT_EQ(s.colour(18, 33), (CellColour{4, 7}));
  // Longer than the one-second pause that closes the box, so row 3 must be plain frame again.
  s.settle(1300, 3000);
  EXPECT_EQ(s.row(3), "║" + std::string(78, ' ') + "║");

  // Find: a character code page 437 lacks is refused as the editor refuses it.
  s.send("/");
  ASSERT_TRUE(s.wait_for("FIND:")) << s.screen_dump();
  s.send("€MELV");
  ASSERT_TRUE(s.wait_for("MELV")) << s.screen_dump();
  EXPECT_EQ(s.text(12, 24, 5), "MELV ");
  s.send(keys::enter);  // from 32: 33 holds "melville?"
  s.settle(150);
  EXPECT_EQ(s.colour(19, 33), (CellColour{4, 7})) << s.screen_dump();
  EXPECT_EQ(s.text(19, 33, 5), "Zorba");
  s.send(keys::f3);  // round to 31
  s.settle(150);
  EXPECT_EQ(s.text(17, 33, 9), "Moby Dick");
  EXPECT_EQ(s.colour(17, 33), (CellColour{4, 7})) << s.screen_dump();
  s.send(keys::shift_f3);  // back round to 33
  s.settle(150);
  EXPECT_EQ(s.colour(19, 33), (CellColour{4, 7})) << s.screen_dump();

  s.send(std::string(keys::ctrl_f) + "nowhere\r");
  ASSERT_TRUE(s.wait_for("NO RECORD HOLDS THE TEXT")) << s.screen_dump();
  s.send(keys::enter);
  s.settle(150);
  // Closing the notice closes the find box too, and the failed search leaves the bar on 33.
  EXPECT_EQ(s.text(12, 16, 50).find("FIND"), std::string::npos) << s.screen_dump();
  EXPECT_EQ(s.colour(19, 33), (CellColour{4, 7}));
  EXPECT_FALSE(s.cursor_visible());
  s.send(keys::esc);
  EXPECT_TRUE(dir.wait_for_master()) << s.screen_dump();
}

TEST(RecviewFind, ARecordOfControlBytesFoundIsShownAsGlyphs) {
  DataDir dir;
  dir.write("template.idx", "2\n");
  // The length 8 is given because the text holds a zero byte, which would otherwise end it after
  // the J.
  dir.write("qkbook.dat", record("plain") + record(std::string("B\x07\x1b[2J\0z", 8), "target"));
  PtySession s(dir.path(), "recview");
  ASSERT_TRUE(s.wait_for("plain")) << s.screen_dump();
  // The word is only in the first field and in the other case, so a match proves that find reads
  // past the keyword and ignores case.
  s.send("/TARGET\r");
  s.settle(200);
  EXPECT_EQ(s.colour(8, 33), (CellColour{4, 7})) << s.screen_dump();
  EXPECT_EQ(s.text(8, 33, 8), "B•←[2J z");
  EXPECT_EQ(s.transcript().find('\x07'), std::string::npos);
  s.send("b");  // type-ahead over the same bytes
  s.settle(200);
  EXPECT_EQ(s.colour(8, 33), (CellColour{4, 7})) << s.screen_dump();
}
