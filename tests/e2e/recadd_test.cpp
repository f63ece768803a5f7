// The real recadd in a pseudo-terminal, keys as xterm sends them.
#include <gtest/gtest.h>

#include <string>

#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

// A record as the data file holds it: the keyword in 25 bytes, then 23 fields of 40, here all
// blank but the first, 945 bytes in all. Longer arguments are cut to their width.
std::string record(const std::string& keyword, const std::string& field1) {
  std::string r = keyword;
  r.resize(25, ' ');
  std::string f = field1;
  f.resize(40, ' ');
  return r + f + std::string(22 * 40, ' ');
}

}  // namespace

TEST(Recadd, TwoRecordsTypedAndSavedThenTheMenu) {
  DataDir dir;
  dir.write("template.idx", "1\r\n");
  // Kept to show that saving appends: the file must still begin with exactly these bytes after
  // each save.
  const std::string before = record("Adams", "Ann") + record("Brown", "Bea");
  dir.write("QKaddr.dat", before);
  dir.write("QKaddr.idx", " 2 \r\n");

  PtySession s(dir.path(), "recadd");
  ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump();
  EXPECT_EQ(s.text(1, 41, 15), " ENTER KEYWORD:");
  EXPECT_EQ(s.colour(1, 41), (CellColour{1, 2}));
  EXPECT_EQ(s.text(2, 1, 40), "     First name, Middle name: ........  ");
  EXPECT_EQ(s.colour(2, 1), (CellColour{0, 7}));
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.cursor_row(), 1);
  // The label starts at column 41 and is 15 cells wide, so typing begins at 41 + 15 = 56.
  EXPECT_EQ(s.cursor_column(), 56);

  // First record: a typing slip mended with Backspace, the field on the
  // next row, Ctrl+F10 to leave the form.
  s.send("Smitj");
  s.send(keys::backspace);
  s.send("h");
  s.send(keys::down);
  s.send("Carol");
  s.send(keys::ctrl_f10);
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  EXPECT_EQ(s.text(1, 56, 25), "Smith                    ");
  s.send(keys::up);  // refused: the prompt keeps waiting
  s.send("Y");
  ASSERT_TRUE(s.wait_for("NEXT RECORD ?")) << s.screen_dump();
  // File and counter are read only once the next question is up, by which time the save must be
  // complete.
  EXPECT_EQ(dir.read("QKaddr.dat"), before + record("Smith", "Carol"));
  EXPECT_EQ(dir.read("QKaddr.idx"), " 3 \r\n");
  s.send(keys::enter);  // Yes, the default button

  // Second record on a fresh form.
  ASSERT_TRUE(s.wait_until([&] {
    // Both parts are needed: the question gone, and the 25 keyword cells blank again instead of
    // still showing Smith. Typing earlier could go to the old form.
    return s.screen_dump().find("NEXT RECORD ?") == std::string::npos && s.text(1, 56, 25) == std::string(25, ' ');
  })) << s.screen_dump();
  s.send("Jones");
  s.send(keys::enter);
  s.send("Dan");
  // Jumps to the last field, so the 21 fields between need no keys.
  s.send(keys::page_down);
  s.send(keys::enter);  // Enter on the last field finishes
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  s.send("y");
  ASSERT_TRUE(s.wait_for("NEXT RECORD ?")) << s.screen_dump();
  s.send("n");
  ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();

  EXPECT_EQ(dir.read("QKaddr.dat"), before + record("Smith", "Carol") + record("Jones", "Dan"));
  // The same layout as before, spelled in bytes: blank, 4, blank, CR, LF.
  EXPECT_EQ(dir.read("QKaddr.idx"), std::string("\x20\x34\x20\x0d\x0a"));
  // Exactly one start: the menu must not have been started between the two records.
  EXPECT_EQ(dir.master_starts(), 1);
}

TEST(Recadd, ACounterBeyondTheEndEndsWithALineAndWithoutTheMenu) {
  DataDir dir;
  dir.write("template.idx", "7");
  dir.write("QKvend.dat", record("Only", "one"));
  dir.write("qkvend.idx", "9\r\n");

  PtySession s(dir.path(), "recadd");
  ASSERT_TRUE(s.wait_for("qkvend.idx holds 9, above the 1 record of QKvend.dat")) << s.screen_dump();
  // Waiting for the end comes first, so the checks below cannot run before a late start of the
  // menu or a late write.
  EXPECT_EQ(s.wait_exit(), 1);
  EXPECT_EQ(dir.master_starts(), 0);
  EXPECT_EQ(dir.read("QKvend.dat"), record("Only", "one"));
  EXPECT_EQ(dir.read("qkvend.idx"), "9\r\n");
}

// Only template.idx exists here. The message box waits for a key, any letter will do, and the
// missing counter must not be created along the way.
TEST(Recadd, AMissingCounterFileShowsFileNotFoundThenTheMenu) {
  DataDir dir;
  dir.write("template.idx", "4");
  PtySession s(dir.path(), "recadd");
  ASSERT_TRUE(s.wait_for("We've got a problem")) << s.screen_dump();
  EXPECT_EQ(s.text(19, 19, 46), "               FILE NOT FOUND                 ");
  s.send("x");
  ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();
  EXPECT_FALSE(dir.exists("QKcaset.idx"));
}

TEST(Recadd, LettersBeyondAsciiTypedInUtf8AreSavedAsTheirCodePageBytes) {
  DataDir dir;
  dir.write("template.idx", "1\r\n");
  dir.write("QKaddr.dat", "");
  // A counter of 0 agrees with the empty data file, so the form opens normally.
  dir.write("QKaddr.idx", " 0 \r\n");
  PtySession s(dir.path(), "recadd");
  ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump();
  // The euro sign is not in code page 437: the bell, and nothing typed.
  s.send("Jos\xc3\xa9 \xe2\x82\xac\xc3\x9f\xc2\xa3");
  ASSERT_TRUE(s.wait_for("José ß£")) << s.screen_dump();
  EXPECT_NE(s.transcript().find('\a'), std::string::npos) << "no bell for the euro sign";
  s.send(keys::ctrl_f10);
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  s.send("y");
  ASSERT_TRUE(s.wait_for("NEXT RECORD ?")) << s.screen_dump();
  // In code page 437 é is 0x82, ß 0xe1 and £ 0x9c, one byte each. The blank typed before the euro
  // sign stays, and the euro sign leaves no gap, so the keyword is seven bytes long.
  EXPECT_EQ(dir.read("QKaddr.dat"), record("Jos\x82 \xe1\x9c", ""));
  s.send("n");
  ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();
}
