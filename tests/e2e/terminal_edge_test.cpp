// Terminals other than a UTF-8 xterm of 80 x 25: unusable ones for every
// program, the Linux console and the multiplexers, a locale without UTF-8,
// and windows resized or too small while the user works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

std::string record(const std::string& keyword) {
  std::string r = keyword.substr(0, 25);
  r.resize(945, ' ');
  return r;
}

std::string vendors(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += record("Vendor " + std::to_string(i));
  return out;
}

void vendor_files(const DataDir& dir) {
  dir.write("template.idx", "7\r\n");
  dir.write("QKvend.dat", record("pear") + record("apple"));
  dir.write("QKvend.idx", " 2 \r\n");
}

}  // namespace

TEST(TerminalEdge, EveryProgramRefusesAnUnusableTerminalAndTouchesNothing) {
  // recview's own test covers it; the others take the same way out, and
  // none of them touches a file first.
  for (const char* program : {"recadd", "recsort", "master"})
    for (const char* term : {"TERM", "TERM=", "TERM=dumb", "TERM=no-such-terminal"}) {
      SCOPED_TRACE(std::string(program) + " with " + term);
      DataDir dir;
      vendor_files(dir);
      PtySession s(dir.path(), program, {term});
      EXPECT_EQ(s.wait_exit(), 2);
      EXPECT_NE(s.screen_dump().find(std::string(program) + ": "), std::string::npos) << s.screen_dump();
      EXPECT_EQ(s.transcript().find('\x1b'), std::string::npos) << "the terminal was written to";
      EXPECT_EQ(dir.read("QKvend.dat"), record("pear") + record("apple"));
      EXPECT_EQ(dir.read("QKvend.idx"), " 2 \r\n");
      EXPECT_EQ(dir.read("template.idx"), "7\r\n");
      EXPECT_FALSE(dir.exists("temp.dat"));
      EXPECT_EQ(dir.master_starts(), 0);
    }
}

TEST(TerminalEdge, TheLinuxConsoleAndTheMultiplexers) {
  struct Case {
    const char* term;
    std::string down;  // as that terminal sends it (SS3 where the keypad may be in application mode)
  };
  const std::vector<Case> cases = {{"TERM=linux", "\x1b[B"},        {"TERM=screen", "\x1bOB"},
                                   {"TERM=screen-256color", "\x1b[B"}, {"TERM=tmux-256color", "\x1bOB"},
                                   {"TERM=rxvt-unicode", "\x1b[B"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    DataDir dir;
    dir.write("template.idx", "7\r\n");
    dir.write("qkvend.dat", vendors(20));
    PtySession s(dir.path(), "recview", {c.term});
    ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
    EXPECT_EQ(s.text(1, 1, 3), "╔══");
    EXPECT_EQ(s.text(25, 78, 3), "══╝");
    EXPECT_EQ(s.text(7, 25, 34), " 1     │Vendor 1                 │");
    s.send(c.down);
    s.send(keys::page_down);
    s.wait_until([&] {
      return s.text(7, 25, 34) == " 14    │Vendor 14                │" && s.colour(8, 33) == CellColour{4, 7};
    });
    EXPECT_EQ(s.text(7, 25, 34), " 14    │Vendor 14                │") << s.screen_dump();
    EXPECT_EQ(s.colour(8, 33), (CellColour{4, 7})) << "the bar on the second row";
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for("Record No.:")) << s.screen_dump();
    EXPECT_EQ(s.text(1, 48, 20), "Record No.:  15 / 20");
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
    s.send(keys::esc);
    EXPECT_TRUE(dir.wait_for_master()) << s.screen_dump();
  }
}

TEST(TerminalEdge, ALocaleWithoutUtf8DrawsLinesWithTheTerminalsOwnSet) {
  // Terminal types whose descriptions lack "rep": the emulator these tests
  // read the screen through mis-places the cursor after a repeated
  // line-drawing character (an xterm does not), which would scroll its copy.
  for (const char* term : {"TERM=screen-256color", "TERM=linux"}) {
    SCOPED_TRACE(term);
    DataDir dir;
    dir.write("template.idx", "7\r\n");
    dir.write("qkvend.dat", vendors(3));
    PtySession s(dir.path(), "recview", {"LANG=C", "LC_ALL=C", term});
    ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
    // The double frame in the single line-drawing set, the keyword frame too.
    EXPECT_EQ(s.text(1, 1, 3), "┌──") << s.screen_dump();
    EXPECT_EQ(s.text(25, 78, 3), "──┘");
    EXPECT_EQ(s.text(6, 32, 2), "┌─");
    EXPECT_EQ(s.text(7, 25, 34), " 1     │Vendor 1                 │");
    EXPECT_EQ(s.text(24, 26, 36), "Use Arrow keys Up/Down, Page Up/Down");
    // Nothing but ASCII and line drawing reaches the screen, and no
    // multibyte text the terminal would have to guess at.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const char32_t g = s.glyph(r, c);
        EXPECT_TRUE((g >= 32 && g < 127) || (g >= 0x2500 && g <= 0x257F))
            << r << "," << c << ": U+" << std::hex << static_cast<unsigned>(g);
      }
    EXPECT_EQ(s.transcript().find("\xe2\x95"), std::string::npos) << "UTF-8 box characters sent to a C locale";
    s.send(keys::esc);
    EXPECT_TRUE(dir.wait_for_master());
  }
}

TEST(TerminalEdge, ResizedWhileEditingNothingTypedIsLost) {
  DataDir dir;
  dir.write("template.idx", "7\r\n");
  dir.write("QKvend.dat", vendors(2));
  dir.write("QKvend.idx", " 2 \r\n");
  PtySession s(dir.path(), "recadd");
  ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump();
  s.send("Abc");
  ASSERT_TRUE(s.wait_for("Abc", 5000, 0)) << s.screen_dump();

  // Larger: the form is painted again as it was.
  s.resize(30, 100);
  s.settle(200);
  EXPECT_EQ(s.text(1, 56, 3), "Abc") << s.screen_dump();
  EXPECT_EQ(s.text(2, 1, 17), "      Vendor ID: ");
  s.send("def");
  s.wait_until([&] { return s.text(1, 56, 6) == "Abcdef"; });
  EXPECT_EQ(s.text(1, 56, 6), "Abcdef") << s.screen_dump();

  // Too small: a plain notice, and keys typed meanwhile, which could not be
  // seen to act, are dropped.
  s.resize(20, 60);
  ASSERT_TRUE(s.wait_for("at least 80 x 25")) << s.screen_dump();
  s.send("gh");
  s.settle(300);
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_for("Vendor ID:")) << s.screen_dump();
  EXPECT_EQ(s.text(1, 56, 9), "Abcdef   ") << s.screen_dump();
  EXPECT_EQ(s.text(2, 1, 17), "      Vendor ID: ");
  // The notice's own colours must not stay behind on the form's black on grey.
  EXPECT_EQ(s.colour(2, 1), (CellColour{0, 7}));
  EXPECT_EQ(s.colour(1, 60), (CellColour{0, 7}));
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_column(), 62);

  s.send(keys::ctrl_f10);
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  s.send("y");
  ASSERT_TRUE(s.wait_for("NEXT RECORD ?")) << s.screen_dump();
  s.send("n");
  ASSERT_TRUE(dir.wait_for_master());
  EXPECT_EQ(dir.read("QKvend.dat"), vendors(2) + record("Abcdef"));
  EXPECT_EQ(dir.read("QKvend.idx"), " 3 \r\n");
}

TEST(TerminalEdge, TooSmallAtTheStartThenTheScreenOnceLargeEnough) {
  DataDir dir;
  dir.write("template.idx", "7\r\n");
  dir.write("qkvend.dat", vendors(3));
  PtySession s(dir.path(), "recview", {}, 24, 80);
  ASSERT_TRUE(s.wait_for("at least 80 x 25")) << s.screen_dump();
  EXPECT_NE(s.screen_dump().find("80 x 24"), std::string::npos) << "the size it has is named";
  EXPECT_EQ(s.screen_dump().find("ACCEPT"), std::string::npos);
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
  EXPECT_EQ(s.text(7, 25, 34), " 1     │Vendor 1                 │");
  EXPECT_EQ(s.screen_dump().find("at least 80 x 25"), std::string::npos);
  s.send(keys::esc);
  EXPECT_TRUE(dir.wait_for_master());
}

TEST(TerminalEdge, TheTooSmallNoticeFitsItsWindowDropsKeysAndCtrlCEnds) {
  DataDir dir;
  PtySession s(dir.path(), "master", {}, 20, 70);
  ASSERT_TRUE(s.wait_for("Ctrl+C")) << s.screen_dump();
  EXPECT_EQ(s.text(1, 1, 70), "This program needs a terminal of at least 80 x 25; this one is        ") << s.screen_dump();
  EXPECT_EQ(s.text(2, 1, 70), "70 x 20. Please enlarge it, or press Ctrl+C to end the program.       ");
  // A Q typed now must not quit the menu the moment it can be seen.
  s.send("q");
  s.settle(300);
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_for("MAIN MENU")) << s.screen_dump();
  s.settle(200);
  EXPECT_TRUE(s.running());

  s.resize(20, 70);
  ASSERT_TRUE(s.wait_for("Ctrl+C")) << s.screen_dump();
  s.send("\x03");
  EXPECT_EQ(s.wait_exit(), 128 + SIGINT);
  const termios now = s.modes(), before = s.modes_at_start();
  EXPECT_EQ(now.c_lflag, before.c_lflag) << "the terminal's modes given back";
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(dir.master_starts(), 0);
}

TEST(TerminalEdge, AWindowLargerThanTheScreenHasTheTerminalsColoursBesideAndBelowIt) {
  struct Case {
    const char* term;
    int rows, columns;            // at the start
    int resized_rows, resized_columns;  // then; 0 for no resize
    bool coloured = true;
  };
  const std::vector<Case> cases = {
      {"TERM=xterm-256color", 40, 120, 0, 0},
      {"TERM=xterm", 30, 100, 0, 0},
      {"TERM=xterm-mono", 30, 100, 0, 0, false},
      {"TERM=xterm-256color", 25, 80, 32, 96},
      {"TERM=xterm-256color", 40, 120, 25, 100},
      // Its descriptions ask for padding ("$<5>"), which is a delay, never text.
      {"TERM=vt100", 30, 100, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.columns) + " x " + std::to_string(c.rows) + " resized to " +
                 std::to_string(c.resized_columns) + " x " + std::to_string(c.resized_rows));
    DataDir dir;
    vendor_files(dir);
    PtySession s(dir.path(), "recview", {c.term}, c.rows, c.columns);
    ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
    int rows = c.rows, columns = c.columns;
    if (c.resized_rows) {
      s.resize(c.resized_rows, c.resized_columns);
      rows = c.resized_rows, columns = c.resized_columns;
      s.settle();
    }
    int odd = 0;
    for (int r = 1; r <= rows; ++r)
      for (int col = r <= 25 ? 81 : 1; col <= columns; ++col)
        if (s.colour(r, col) != CellColour{} || s.attributes(r, col) != CellAttributes{} || s.glyph(r, col) != U' ') {
          if (++odd <= 3)
            ADD_FAILURE() << "row " << r << " column " << col << ": " << s.colour(r, col).fg << " on " << s.colour(r, col).bg;
        }
    EXPECT_EQ(odd, 0);
    // The screen itself keeps its colours.
    if (c.coloured) {
      EXPECT_EQ(s.colour(1, 80), (CellColour{4, 3}));
      EXPECT_EQ(s.colour(25, 1), (CellColour{4, 3}));
    }
    EXPECT_EQ(s.text(7, 25, 34), " 1     │pear                     │");
    s.send(keys::esc);
    EXPECT_TRUE(dir.wait_for_master());
  }
}

TEST(TerminalEdge, InsertingInAFullFieldOfAWideWindowMovesNothingBeyondTheScreen) {
  DataDir dir;
  vendor_files(dir);
  PtySession s(dir.path(), "recadd", {}, 30, 100);
  ASSERT_TRUE(s.wait_for("ENTER KEYWORD:")) << s.screen_dump();
  const std::string full = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // the field's 40 cells
  s.send(keys::enter);
  s.send(full);
  s.send(keys::home);
  s.send(keys::insert);
  s.send("X");
  ASSERT_TRUE(s.wait_for("Xabcdefghij")) << s.screen_dump();
  EXPECT_EQ(s.text(2, 41, 40), std::string("X") + full.substr(0, 39));
  for (int col = 81; col <= 100; ++col) {
    EXPECT_EQ(s.glyph(2, col), U' ') << "column " << col;
    EXPECT_EQ(s.colour(2, col), CellColour{}) << "column " << col;
  }
}

// Leaving the alternate screen shows the screen below it for a moment: every
// program enters it once, and none leaves it before it ends or hands over.
TEST(TerminalEdge, EveryProgramEntersTheAlternateScreenOnce) {
  const std::string enter = "\x1b[?1049h", leave = "\x1b[?1049l";
  const auto count = [](const std::string& bytes, const std::string& what) {
    int n = 0;
    for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
    return n;
  };
  const std::pair<const char*, const char*> cases[] = {
      {"recview", "apple"}, {"recadd", "Vendor"}, {"master", "MAIN MENU"}, {"recsort", nullptr}};
  for (const auto& [program, shows] : cases) {
    SCOPED_TRACE(program);
    DataDir dir;
    vendor_files(dir);
    PtySession s(dir.path(), program);
    if (shows) {
      ASSERT_TRUE(s.wait_for(shows)) << s.screen_dump();
    } else {
      ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();  // sorted and handed over
    }
    s.settle(100);
    EXPECT_EQ(count(s.transcript(), enter), 1);
    EXPECT_EQ(count(s.transcript(), leave), 0);
  }
}
