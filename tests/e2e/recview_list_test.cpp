// The real recview in a pseudo-terminal, keys as xterm sends them.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

// Runs recview's record list from its first drawing to its exits: Esc to master, the error box, a
// refused terminal and SIGTERM. Each test fills a data directory, starts a session, waits for text
// that shows the screen is ready, and only then sends keys or reads cells. Records are numbered
// from 1, so a row's text tells which record it should hold. Master's starts are counted by the
// directory, which shows whether and when recview handed over.
std::string records(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    std::string keyword = "Keyword " + std::to_string(i);
    keyword.resize(25, ' ');
    out += keyword + std::string(23 * 40, ' ');
  }
  return out;
}

}  // namespace

TEST(RecviewList, DrawsTheListThenPagesDownAndEscStartsMaster) {
  DataDir dir;
  dir.write("template.idx", "2\r\n");
  dir.write("QKBOOK.DAT", records(20));  // any spelling reaches the file
  PtySession s(dir.path(), "recview");
  // Thirteen records fit on rows 7 to 19, so the last of them appearing means the page is drawn.
  ASSERT_TRUE(s.wait_for("Keyword 13")) << s.screen_dump();

  // The line character takes several bytes in UTF-8, so the string's repeat constructor, which
  // takes one char, cannot build the row.
  EXPECT_EQ(s.row(1), "╔" + [] { std::string r; for (int i = 0; i < 78; ++i) r += "═"; return r; }() + "╗");
  EXPECT_EQ(s.text(7, 25, 34), " 1     │Keyword 1                │");
  EXPECT_EQ(s.colour(7, 33), (CellColour{4, 7}));   // the bar
  EXPECT_EQ(s.colour(8, 33), (CellColour{0, 6}));   // other keywords
  EXPECT_EQ(s.colour(8, 26), (CellColour{1, 3}));   // record numbers
  EXPECT_EQ(s.colour(1, 1), (CellColour{4, 3}));    // outer frame
  EXPECT_EQ(s.text(22, 26, 14), "<ENTER> ACCEPT");
  EXPECT_EQ(s.text(23, 26, 22), "<ESC> BACK TO THE MENU");
  EXPECT_EQ(s.text(24, 26, 36), "Use Arrow keys Up/Down, Page Up/Down");
  EXPECT_FALSE(s.cursor_visible());

  s.send(keys::page_down);
  ASSERT_TRUE(s.wait_for("Keyword 20")) << s.screen_dump();
  // Page Down moves on by 13, so row 7 goes from record 1 to 14.
  EXPECT_EQ(s.text(7, 25, 34), " 14    │Keyword 14               │");
  // Row 14 would be record 21 of 20: past the end the numbers go on beside empty keywords.
  EXPECT_EQ(s.text(14, 25, 34), " 21    │                         │");

  s.send(keys::esc);
  ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();
  const auto blank = [&] {
    for (int r = 1; r <= 25; ++r)
      if (s.row(r) != std::string(80, ' ')) return false;
    return true;
  };
  // The result is not checked here, as the loop below names each row that is not blank.
  s.wait_until(blank);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.row(r), std::string(80, ' ')) << "row " << r;
}

TEST(RecviewList, MissingTemplateIndexShowsTheErrorBoxThenMaster) {
  DataDir dir;
  PtySession s(dir.path(), "recview");
  ASSERT_TRUE(s.wait_for("We've got a problem")) << s.screen_dump();
  EXPECT_EQ(s.text(19, 19, 46), "               FILE NOT FOUND                 ");
  EXPECT_EQ(s.colour(19, 25), (CellColour{10, 6}));
  EXPECT_EQ(s.text(20, 28, 27), " Press any key to re-start ");
  // The box must wait for a key before master is started.
  EXPECT_EQ(dir.master_starts(), 0);
  s.send(keys::down);  // an extended key is taken whole
  ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();
  s.settle(100);
  // The error box is still on the screen after the handover, unlike the blank screen that Esc
  // leaves.
  EXPECT_EQ(s.text(19, 19, 46), "               FILE NOT FOUND                 ");
}

TEST(RecviewList, MissingMasterEndsWithThePlainReport) {
  DataDir dir;
  dir.write("template.idx", "1\n");
  // Removed before recview starts, so the list works as usual and only the handover on Esc fails.
  dir.remove_master();
  PtySession s(dir.path(), "recview");
  ASSERT_TRUE(s.wait_for("<ESC> BACK TO THE MENU")) << s.screen_dump();
  s.send(keys::esc);
  ASSERT_TRUE(s.wait_for("FILE NOT FOUND")) << s.screen_dump();
  // This key closes the error box, whose restart needs the missing master too; that brings the
  // plain report, and the next key ends the program with status 1.
  s.send("x");
  ASSERT_TRUE(s.wait_for("master")) << s.screen_dump();
  EXPECT_NE(s.screen_dump().find("Press any key"), std::string::npos) << s.screen_dump();
  s.send("x");
  EXPECT_EQ(s.wait_exit(), 1);
}

TEST(RecviewList, UnusableTerminalIsAPlainErrorAndNonZeroExit) {
  for (const char* term : {"TERM", "TERM=dumb", "TERM=no-such-terminal"}) {
    DataDir dir;
    dir.write("template.idx", "1\n");
    PtySession s(dir.path(), "recview", {term});
    EXPECT_EQ(s.wait_exit(), 2) << term;
    EXPECT_NE(s.screen_dump().find("recview: "), std::string::npos) << term << "\n" << s.screen_dump();
    // No escape sequence may be sent to a terminal that was refused, so the message has to be
    // plain text.
    EXPECT_EQ(s.transcript().find("\x1b["), std::string::npos) << term;
  }
}

TEST(RecviewList, SigtermRestoresTheTerminal) {
  DataDir dir;
  dir.write("template.idx", "1\n");
  PtySession s(dir.path(), "recview");
  ASSERT_TRUE(s.wait_for("<ESC> BACK TO THE MENU"));
  ::kill(s.pid(), SIGTERM);
  // The shell's convention for death by a signal: 128 + 15 = 143.
  EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
  // Back on the normal screen with the cursor shown.
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.screen_dump().find("BACK TO THE MENU"), std::string::npos);
}

TEST(RecviewList, ControlBytesShowAsTheirGlyphsAndNeverReachTheTerminal) {
  DataDir dir;
  dir.write("template.idx", "2\n");
  // Nine bytes, counted by hand because of the zero byte before the Z. Each must fill exactly one
  // cell, so nine cells are compared below, with the zero byte shown as a space.
  std::string keyword = std::string("A\x1b[2J\x07\x0d\x00Z", 9);
  keyword.resize(25, ' ');
  dir.write("qkbook.dat", keyword + std::string(23 * 40, ' '));
  PtySession s(dir.path(), "recview");
  ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
  EXPECT_EQ(s.text(7, 33, 9), "A←[2J•♪ Z");
  // Only curses' own clear at the start, never the record's.
  EXPECT_EQ(s.transcript().find("\x1b[2J", s.transcript().find("\x1b[2J") + 1), std::string::npos);
  EXPECT_EQ(s.transcript().find('\x07'), std::string::npos);
}

TEST(RecviewList, F1ShowsTheKeysAndAnyKeyGivesBackEveryCell) {
  DataDir dir;
  dir.write("template.idx", "2\r\n");
  dir.write("qkbook.dat", records(20));
  PtySession s(dir.path(), "recview");
  ASSERT_TRUE(s.wait_for("Keyword 13")) << s.screen_dump();
  // Moves the bar off its starting row, so a list merely drawn afresh with the bar on record 1
  // would not pass for the one before.
  s.send(keys::down);
  ASSERT_TRUE(s.wait_until([&] { return s.colour(8, 33) == CellColour{4, 7}; })) << s.screen_dump();
  const auto cells = [&] {
    std::string all;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const CellColour colour = s.colour(r, c);
        // Adds two letters for the colours after each cell's text, so a change of colour alone
        // shows up too: the bar's {4, 7} becomes "fi".
        all += s.text(r, c, 1) + static_cast<char>('a' + colour.fg + 1) + static_cast<char>('a' + colour.bg + 1);
      }
    return all;
  };
  const std::string before = cells();
  s.send("\x1bOP");  // F1 as xterm sends it
  ASSERT_TRUE(s.wait_for(" ANY KEY CLOSES THIS BOX ")) << s.screen_dump();
  EXPECT_NE(s.screen_dump().find("Shift+F3"), std::string::npos) << s.screen_dump();
  s.send(keys::esc);  // closes the box, and does not leave the list
  ASSERT_TRUE(s.wait_until([&] { return s.screen_dump().find(" KEYS ") == std::string::npos; })) << s.screen_dump();
  s.settle();
  EXPECT_EQ(cells(), before) << s.screen_dump();
  // The Esc that closed the box must not also have reached the list, where it would have started
  // master.
  EXPECT_EQ(dir.master_starts(), 0);
  s.send(keys::esc);
  EXPECT_TRUE(dir.wait_for_master());
}
