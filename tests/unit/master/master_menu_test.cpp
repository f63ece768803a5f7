// The menu screen, moving the bar, and leaving the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "headless_console.hpp"
#include "master.hpp"
#include "menu_screen.hpp"

using namespace rec;
using namespace rec::test;

namespace {


// The template whose line carries the bar; 0 when none or several do.
int bar_on(const HeadlessConsole& c) {
  // 0 serves as "none yet", which works because templates are numbered from 1.
  int found = 0;
  for (int n = 1; n <= 13; ++n) {
    const Cell& cell = c.screen.at(menu_row(n), 25);
    // The bar is known by its colours, 4 on 7, where the other lines have 0 on 6. One cell is
    // enough, at column 25, where the template's name begins.
    if (cell.fg == 4 && cell.bg == 7) {
      // A second line in the bar's colours means that an old bar was not cleared; 0 then fails any
      // test that expects a template.
      if (found) return 0;
      found = n;
    }
  }
  return found;
}

}  // namespace

TEST(MasterMenu, ShowsTheTemplatesWithTheirRecordCountsAndTheKeys) {
  HeadlessConsole c;
  // Three records and a piece of 100 bytes must show as 3.
  c.write_file("QKBOOK.DAT", numbered_records(3, "Keyword") + std::string(100, 'x'));  // any spelling; the piece is no record
  c.write_file("qkhome.dat", numbered_records(12, "Keyword"));
  c.press_extended(scan::down);  // the screen is read after the redraw, before the script runs out
  EXPECT_THROW(run_master(c.console), InputEnded);

  EXPECT_TRUE(c.shows(1, 1, "\xC9\xCD\xCD", 4, 3));
  EXPECT_TRUE(c.shows(1, 35, " MAIN MENU ", 4, 3));
  EXPECT_TRUE(c.shows(25, 79, "\xCD\xBC", 4, 3));
  EXPECT_TRUE(c.shows(5, 24, "\xDA\xC4", 0, 3));
  EXPECT_TRUE(c.shows(19, 58, "\xC4\xD9", 0, 3));
  EXPECT_TRUE(c.shows(4, 19, "NO. ", 0, 3));
  // text compares the characters alone, while shows also checks the two colours given last.
  EXPECT_EQ(c.text(4, 25, 34), "TEMPLATE                  RECORDS ");

  EXPECT_TRUE(c.shows(6, 19, "  1 ", 1, 3));
  EXPECT_TRUE(c.shows(6, 24, "\xB3", 0, 3));
  // Each line is 34 wide, like the heading: the name at the left, the count at the right and one
  // blank after it.
  EXPECT_TRUE(c.shows(6, 25, "Address book                    0 ", 0, 6));
  EXPECT_TRUE(c.shows(7, 25, "Books                           3 ", 4, 7));  // the bar
  EXPECT_TRUE(c.shows(9, 25, "Music cassettes and CDs         0 ", 0, 6));
  EXPECT_TRUE(c.shows(16, 19, " 11 ", 1, 3));
  EXPECT_TRUE(c.shows(16, 25, "Home inventory                 12 ", 0, 6));
  EXPECT_TRUE(c.shows(18, 25, "No template                     0 ", 0, 6));
  EXPECT_TRUE(c.shows(18, 59, "\xB3", 0, 3));

  EXPECT_TRUE(c.shows(21, 19, "Use Arrow keys Up/Down, Home/End, or type 1 to 13", 0, 3));
  EXPECT_TRUE(c.shows(22, 19, "<V> VIEW   <A> ADD   <S> SORT   <Q> QUIT", 0, 3));
  EXPECT_TRUE(c.shows(23, 19, "<ENTER> VIEW     <ESC> QUIT (ASKS FIRST)", 0, 3));
  EXPECT_TRUE(c.shows(24, 19, "<F1> ALL THE KEYS", 0, 3));
  EXPECT_FALSE(c.screen.cursor().visible);

  // Counting never creates a record file.
  EXPECT_FALSE(c.exists("QKaddr.dat"));
  EXPECT_FALSE(c.exists("QKnone.dat"));
  EXPECT_TRUE(c.handover.started.empty());
}

// One script of keys typed into a fresh menu, with the template that must carry the bar at the end
// and the beeps heard on the way.
struct Navigation {
  const char* name;
  std::vector<Key> keys;
  int bar;
  int beeps;
};

// The cast keeps a character above 127 from turning into a negative key code where char is signed.
Key k(char ch) { return Key::plain(static_cast<unsigned char>(ch)); }
Key x(int scan_code) { return Key::extended(scan_code); }

TEST(MasterMenu, KeysMoveTheBar) {
  // A digit acts at once and may then be joined by the next one. 1 then 2 gives 12, but 1 then 4
  // gives 4, as there is no template 14. After 11 a new number begins, so 1, 1, 1, 2 ends on 12. A
  // pause or another key in between parts the digits: 1, down, 0 stays on 2, because a lone 0
  // chooses nothing. Moving past either end leaves the bar in place and beeps once.
  const std::vector<Navigation> cases = {
      {"start", {}, 1, 0},
      {"down", {x(scan::down), x(scan::down)}, 3, 0},
      {"up at the top", {x(scan::up)}, 1, 1},
      {"down then up", {x(scan::down), x(scan::up)}, 1, 0},
      {"end", {x(scan::end)}, 13, 0},
      {"down at the bottom", {x(scan::end), x(scan::down)}, 13, 1},
      {"page down, up", {x(scan::page_down), x(scan::up)}, 12, 0},
      {"home", {k('9'), x(scan::home)}, 1, 0},
      {"page up", {k('9'), x(scan::page_up)}, 1, 0},
      {"a digit", {k('7')}, 7, 0},
      {"one alone", {k('5'), k('1')}, 1, 0},
      {"ten", {k('1'), k('0')}, 10, 0},
      {"twelve", {k('1'), k('2')}, 12, 0},
      {"thirteen", {k('1'), k('3')}, 13, 0},
      {"one then four is four", {k('1'), k('4')}, 4, 0},
      {"a second number", {k('1'), k('1'), k('1'), k('2')}, 12, 0},
      {"ten needs the digits together", {k('1'), x(scan::down), k('0')}, 2, 0},
      {"one, a second's pause, three", {k('1'), ScriptedKeys::pause, k('3')}, 3, 0},
      {"one, a second's pause, zero", {k('1'), ScriptedKeys::pause, k('0')}, 1, 0},
      {"a pause between ones", {k('1'), ScriptedKeys::pause, k('1'), k('1')}, 11, 0},
      {"zero alone", {k('6'), k('0')}, 6, 0},
      {"other keys do nothing", {k('x'), x(scan::f2), k('7'), k('z')}, 7, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    HeadlessConsole c;
    for (const Key& key : test.keys) c.press(key);
    // None of the scripts leaves the menu, so each run ends when its keys are used up, with the
    // last screen still in place.
    EXPECT_THROW(run_master(c.console), InputEnded);
    EXPECT_EQ(bar_on(c), test.bar);
    EXPECT_EQ(c.sound.beeps(), test.beeps);
    EXPECT_TRUE(c.handover.started.empty());
  }
}

TEST(MasterMenu, StartsOnTheTemplateLastChosen) {
  // Blanks around the number are accepted. A number above 13, an empty file and text that is no
  // number all fall back to template 1, without an error.
  for (const auto& [index, bar] : std::vector<std::pair<std::string, int>>{{"5\r\n", 5}, {" 13 \n", 13}, {"14\n", 1}, {"", 1}, {"junk", 1}}) {
    SCOPED_TRACE(index);
    HeadlessConsole c;
    c.write_file("template.idx", index);
    EXPECT_THROW(run_master(c.console), InputEnded);
    EXPECT_EQ(bar_on(c), bar);
  }
}

TEST(MasterMenu, QuitClearsTheScreenAndEndsWithStatusZero) {
  // Q leaves at once in either case, while Esc asks first and takes both Y and Enter as yes.
  for (const std::vector<Key>& keys : {std::vector<Key>{k('q')}, {k('Q')}, {Key::plain(key::esc), k('y')}, {Key::plain(key::esc), Key::plain(key::enter)}}) {
    HeadlessConsole c;
    for (const Key& key : keys) c.press(key);
    const Ending e = run_master(c.console);
    EXPECT_FALSE(e.start_master);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.message, "");
    // ASSERT stops at the first row that is not blank, instead of reporting up to 25 of them.
    for (int r = 1; r <= 25; ++r) ASSERT_TRUE(c.shows(r, 1, std::string(80, ' '), 7, 0));
    EXPECT_TRUE(c.handover.started.empty());
    // Quitting stores nothing; the template number is written when a program is to be started.
    EXPECT_FALSE(c.exists("template.idx"));
  }
}

TEST(MasterMenu, EscAsksAndNoKeepsTheMenu) {
  HeadlessConsole c;
  // The script ends here, so the question is still on the screen when it is read.
  c.press(Key::plain(key::esc));
  EXPECT_THROW(run_master(c.console), InputEnded);
  EXPECT_NE(c.row(11).find("LEAVE THE MENU ?"), std::string::npos);

  HeadlessConsole d;
  // The last key shows that the menu works again: the bar goes from 1 to 2, which it could not do
  // if the question still took the keys.
  d.press(Key::plain(key::esc)).type("n").press_extended(scan::down);
  EXPECT_THROW(run_master(d.console), InputEnded);
  EXPECT_EQ(d.row(11).find("LEAVE THE MENU ?"), std::string::npos);
  EXPECT_EQ(bar_on(d), 2);
}

// Another program writes while the menu waits for a key: after a second's
// pause the counts show what the files hold.
TEST(MasterMenu, TheCountsFollowWhatAnotherProgramWrites) {
  struct Case {
    const char* what;
    // Plays the other program: it changes the files after the menu has drawn its first counts.
    std::function<void(HeadlessConsole&)> meanwhile;
    std::string books;  // the count shown
  };
  const Case cases[] = {
      {"records appended", [](HeadlessConsole& c) { c.write_file("qkbook.dat", numbered_records(5, "Keyword")); }, "5 "},
      {"one deleted", [](HeadlessConsole& c) { c.write_file("qkbook.dat", numbered_records(2, "Keyword")); }, "2 "},
      {"the file replaced by a rename",
       [](HeadlessConsole& c) {
         c.write_file("temp.dat", numbered_records(4, "Keyword"));
         // The name now leads to a different file, so a count taken from a file kept open would
         // still say 3.
         std::filesystem::rename(c.dir() / "temp.dat", c.dir() / "qkbook.dat");
       },
       "4 "},
      {"the file removed", [](HeadlessConsole& c) { std::filesystem::remove(c.dir() / "qkbook.dat"); }, "0 "},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    HeadlessConsole c;
    // Starts from 3, a count that none of the cases ends with, so a screen that was not refreshed
    // fails in each.
    c.write_file("qkbook.dat", numbered_records(3, "Keyword"));
    c.pause();
    HookedKeys keys(c.keys);
    // The change is tied to the pause in the script, so it falls while the menu waits and needs no
    // real clock or second thread.
    keys.hook = [&](const Key& k) {
      if (k == ScriptedKeys::pause) test.meanwhile(c);
    };
    Console console = with_keyboard(c.console, keys);
    EXPECT_THROW(run_master(console), InputEnded);
    // The count brings its trailing blank with it: 5 letters, 27 blanks and "5 " fill the 34
    // columns.
    EXPECT_EQ(c.text(7, 25, 34), "Books" + std::string(29 - test.books.size(), ' ') + test.books);
    // Refreshing the counts must not move the bar from where it was.
    EXPECT_EQ(bar_on(c), 1);
  }
}
