// Terminals without colours: every program's main screen keeps apart, in
// video attributes, what its colours keep apart (the bar from the list,
// the values from their labels, a field being edited from the heading).
#include <gtest/gtest.h>

#include <string>

#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

// These terminal types have no colours in terminfo, so differences must come from attributes such
// as bold or reverse.
const char* const kMonochromeTerminals[] = {"TERM=vt100", "TERM=vt220", "TERM=xterm-mono"};

// The keyword takes bytes 0 to 24, cut or padded to fit, and the first field starts at byte 25.
// Spaces fill the rest up to 945. first_field is not cut, so a long one would run into the fields
// behind it.
std::string record(const std::string& keyword, const std::string& first_field = "") {
  std::string r = keyword.substr(0, 25);
  r.resize(25, ' ');
  r += first_field;
  r.resize(945, ' ');
  return r;
}

// Numbering starts at 1, so vendors(3) gives 2835 bytes, and record 2 holds "Vendor 2" and "Street
// 2".
std::string vendors(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += record("Vendor " + std::to_string(i), "Street " + std::to_string(i));
  return out;
}

void vendor_files(const DataDir& dir) {
  dir.write("template.idx", "7\r\n");
  dir.write("QKvend.dat", vendors(3));
  dir.write("QKvend.idx", " 3 \r\n");
}

// The bar on (row, column) looks unlike the entry below it, and Down swaps
// the two looks.
void expect_bar_apart_and_moving(PtySession& s, int row, int column) {
  // Both looks are taken before the key is sent, so the caller must have waited for the list, with
  // the bar on row and another entry below it.
  const CellAttributes bar = s.attributes(row, column), entry = s.attributes(row + 1, column);
  EXPECT_NE(bar, entry);
  s.send(keys::down);
  // The result is not checked here: on a timeout the next line fails and prints the screen.
  s.wait_until([&] { return s.attributes(row + 1, column) == bar; });
  EXPECT_EQ(s.attributes(row + 1, column), bar) << s.screen_dump();
  EXPECT_EQ(s.attributes(row, column), entry);
}

}  // namespace

TEST(Monochrome, TheMenuBarStandsOutAndMovesVisibly) {
  for (const char* term : kMonochromeTerminals) {
    SCOPED_TRACE(term);
    DataDir dir;
    PtySession s(dir.path(), "master", {term});
    ASSERT_TRUE(s.wait_for("Business inventory")) << s.screen_dump();
    // Row 6 holds template 1, where the bar starts.
    expect_bar_apart_and_moving(s, 6, 25);
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST(Monochrome, TheKeywordListRecordViewAndEditorKeepTheirDistinctions) {
  for (const char* term : kMonochromeTerminals) {
    SCOPED_TRACE(term);
    DataDir dir;
    vendor_files(dir);
    PtySession s(dir.path(), "recview", {term});
    ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
    expect_bar_apart_and_moving(s, 7, 33);

    // The helper left the bar on the second entry, so Enter opens record 2, which is why "Street
    // 2" is expected below.
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for("Record No.:")) << s.screen_dump();
    // These looks are saved before editing starts, because the editor draws over the same cells.
    const CellAttributes label = s.attributes(2, 1), value = s.attributes(2, 41), heading = s.attributes(1, 10);
    EXPECT_EQ(s.text(2, 41, 8), "Street 2");
    EXPECT_NE(value, label);
    EXPECT_NE(label, heading);

    s.send("e");
    ASSERT_TRUE(s.wait_for("ENTER KEYWORD:")) << s.screen_dump();
    // edited is the same cell as value, (2, 41), now drawn by the editor.
    const CellAttributes keyword_field = s.attributes(1, 16), edited = s.attributes(2, 41);
    EXPECT_NE(keyword_field, s.attributes(1, 1)) << "the keyword field against its heading";
    EXPECT_NE(edited, value) << "a field being edited against a field shown";
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_for("Y/N")) << s.screen_dump();
    s.send("n");
    // The menu's start shows that recview has finished before the next terminal's turn.
    EXPECT_TRUE(dir.wait_for_master()) << s.screen_dump();
  }
}

TEST(Monochrome, TheEntryFormAndTheSortNotice) {
  for (const char* term : kMonochromeTerminals) {
    SCOPED_TRACE(term);
    DataDir dir;
    vendor_files(dir);
    {
      // The inner block ends the recadd session before recsort starts in the same directory.
      PtySession s(dir.path(), "recadd", {term});
      ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump();
      EXPECT_EQ(s.text(1, 42, 14), "ENTER KEYWORD:");
      EXPECT_NE(s.attributes(1, 56), s.attributes(1, 42)) << "the keyword field against its heading";
      EXPECT_NE(s.attributes(2, 1), s.attributes(1, 42)) << "the labels against the heading";
      // Leaving through the menu would record a start of master, and the wait after recsort could
      // then be met too early.
      s.signal(SIGTERM);
      s.wait_exit();
    }
    PtySession s(dir.path(), "recsort", {term});
    ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();
    s.wait_until([&] { return s.text(16, 25, 10) == "Sorting..."; });
    ASSERT_EQ(s.text(16, 25, 10), "Sorting...") << s.screen_dump();
    // A default CellAttributes stands for a plain cell, so the notice must carry some attribute.
    EXPECT_NE(s.attributes(16, 25), CellAttributes{}) << "the notice stands out from the screen left behind";
  }
}
