/*
 * Runs the keyword list against a scripted console: a test writes the template index and record
 * files, queues keys, calls run_recview and then reads screen, sounds and handovers. When the keys
 * run out, InputEnded leaves the list on screen for inspection. Esc or an answered error box
 * instead lets the call return, with one start of master counted. The last test also changes the
 * files during the run, through a hook on the scripted pause.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "record/error.hpp"
#include "headless_console.hpp"
#include "recview.hpp"

using namespace rec;
using rec::test::HeadlessConsole;
using rec::test::numbered_records;
using rec::test::record_bytes;

namespace {


}  // namespace

TEST(KeywordList, TheScreenCellByCell) {
  HeadlessConsole h;
  h.write_file("template.idx", "2\r\n");
  // The 100 extra bytes are a piece shorter than a record, which the list has to show as a fourth
  // entry.
  h.write_file("qkbook.dat", numbered_records(3) + std::string(100, 'z'));
  h.press(Key::plain(key::esc));
  run_recview(h.console);
  // Esc: 7 on 0, the screen cleared, master started.
  EXPECT_TRUE(h.shows(1, 1, std::string(80, ' '), 7, 0));
  EXPECT_EQ(h.handover.master_starts, 1);

  // A second console is needed because Esc has cleared the first one's screen; the same files are
  // used without that key.
  HeadlessConsole g;
  g.write_file("template.idx", "2\r\n");
  g.write_file("qkbook.dat", numbered_records(3) + std::string(100, 'z'));
  try {
    run_recview(g.console);  // the script ends with the list on screen
  } catch (const InputEnded&) {
  }
  EXPECT_TRUE(g.shows(1, 1, repeat(201, 1) + repeat(205, 78) + repeat(187, 1), 4, 3));
  EXPECT_TRUE(g.shows(25, 1, repeat(200, 1) + repeat(205, 78) + repeat(188, 1), 4, 3));
  for (int r = 2; r <= 24; ++r) {
    EXPECT_TRUE(g.shows(r, 1, repeat(186, 1), 4, 3));
    EXPECT_TRUE(g.shows(r, 80, repeat(186, 1), 4, 3));
  }
  EXPECT_TRUE(g.shows(6, 32, repeat(218, 1) + repeat(196, 25) + repeat(191, 1), 0, 3));
  EXPECT_TRUE(g.shows(20, 32, repeat(192, 1) + repeat(196, 25) + repeat(217, 1), 0, 3));
  EXPECT_TRUE(g.shows(7, 25, " 1 ", 1, 3));
  EXPECT_TRUE(g.shows(7, 32, repeat(179, 1), 0, 3));
  EXPECT_TRUE(g.shows(7, 33, "Key 1" + std::string(20, ' '), 4, 7));  // the bar
  EXPECT_TRUE(g.shows(8, 33, "Key 2" + std::string(20, ' '), 0, 6));
  EXPECT_TRUE(g.shows(7, 58, repeat(179, 1), 0, 3));
  // The trailing piece and the zero bytes after it show as blanks.
  EXPECT_TRUE(g.shows(10, 25, " 4 ", 1, 3));
  EXPECT_EQ(g.text(10, 33, 25), std::string(25, 'z'));
  EXPECT_EQ(g.text(11, 33, 25), std::string(25, ' '));
  // The numbers go on to row 13 although the file ends within record 4.
  EXPECT_TRUE(g.shows(19, 25, " 13 ", 1, 3));
  EXPECT_TRUE(g.shows(22, 10, std::string(16, ' ') + "<ENTER> ACCEPT", 0, 3));
  EXPECT_TRUE(g.shows(23, 10, std::string(16, ' ') + "<ESC> BACK TO THE MENU", 0, 3));
  EXPECT_TRUE(g.shows(24, 26, "Use Arrow keys Up/Down, Page Up/Down", 0, 3));
  EXPECT_TRUE(g.shows(21, 2, std::string(78, ' '), 1, 3));  // the cleared cyan background
  // The list must leave 7 on 0 as the current colours, whatever it last drew with, and keep the
  // cursor hidden.
  EXPECT_EQ(g.screen.fg(), 7);
  EXPECT_EQ(g.screen.bg(), 0);
  EXPECT_FALSE(g.screen.cursor().visible);
}

TEST(KeywordList, NavigationMovesTheBarAndTheOffset) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int first_record, bar_row, beeps;
  };
  const Key up = Key::extended(scan::up), down = Key::extended(scan::down), pgup = Key::extended(scan::page_up),
            pgdn = Key::extended(scan::page_down);
  std::vector<Key> fourteen_downs(14, down);
  // Of fourteen downs, twelve take the bar to row 13 and two scroll, so the page starts at 3. Page
  // Down adds 13 without stopping at the file's end: 1, 14, 27 with 20 records. In the "pgup below
  // 13" case the second up scrolls to first record 13, offset 12, and Page Up then goes to 0 and
  // not below. Up beeps at the top, whereas Page Up there is silent.
  const Case cases[] = {
      {"start", {}, 1, 1, 0},
      {"up at the top beeps", {up}, 1, 1, 1},
      {"down", {down, down}, 1, 3, 0},
      {"down past row 13 scrolls", fourteen_downs, 3, 13, 0},
      {"pgdn keeps the bar row", {down, pgdn}, 14, 2, 0},
      {"pgdn twice goes past the end", {pgdn, pgdn}, 27, 1, 0},
      {"pgup at offset 0 does nothing", {pgup}, 1, 1, 0},
      {"pgup below 13 goes to 0", {down, pgdn, up, up, pgup}, 1, 1, 0},
      {"up scrolls back one", {pgdn, up}, 13, 1, 0},
      {"other keys are ignored", {Key::plain(127), Key::extended(scan::f2), Key::plain(key::tab)}, 1, 1, 0},
  };
  for (const Case& c : cases) {
    HeadlessConsole h;
    h.write_file("template.idx", "1\n");
    h.write_file("QKaddr.dat", numbered_records(20));
    for (const Key& k : c.keys) h.press(k);
    EXPECT_THROW(run_recview(h.console), InputEnded) << c.name;
    EXPECT_EQ(h.text(7, 25, 7), number_text(c.first_record) + std::string(7 - number_text(c.first_record).size(), ' '))
        << c.name;
    // Checks all thirteen rows, so a bar left behind on its old row fails as well as a missing
    // one.
    for (int row = 1; row <= 13; ++row)
      EXPECT_EQ(h.screen.at(6 + row, 33).bg, row == c.bar_row ? 7 : 6) << c.name << " row " << row;
    EXPECT_EQ(h.sound.beeps(), c.beeps) << c.name;
    // The total number of sounds equals the beeps, which rules out a tone of another kind.
    EXPECT_TRUE(h.sound.events.size() == static_cast<size_t>(c.beeps)) << c.name;
  }
}

TEST(KeywordList, EmptyOrMissingRecordFileShowsNumbersOneToThirteen) {
  HeadlessConsole h;
  h.write_file("template.idx", "14\n");  // no entry: template 13's file
  EXPECT_THROW(run_recview(h.console), InputEnded);
  // The test never wrote this file, so opening the list has created it.
  EXPECT_TRUE(h.exists("qknone.dat"));
  for (int i = 1; i <= 13; ++i) {
    EXPECT_EQ(h.text(6 + i, 25, 7), number_text(i) + std::string(7 - number_text(i).size(), ' '));
    EXPECT_EQ(h.text(6 + i, 33, 25), std::string(25, ' '));
  }
}

TEST(KeywordList, RecordNumbersStopAt32767) {
  HeadlessConsole h;
  h.write_file("template.idx", "1\n");
  // 2519 pages of 13 show records up to 32760; one more would pass 32767.
  for (int i = 0; i < 2520; ++i) h.press_extended(scan::page_down);
  h.press(Key::plain('k'));  // any key for the box; then the script ends
  EXPECT_NO_THROW(run_recview(h.console));
  EXPECT_EQ(h.text(19, 19, 46), "             ERROR HAS OCCURED                ");
  EXPECT_EQ(h.handover.master_starts, 1);
  // The last good page is still behind the box: the failed move has drawn no new numbers.
  EXPECT_EQ(h.text(7, 25, 7), " 32748 ");
}

TEST(KeywordList, FailuresReachTheErrorBox) {
  struct Case {
    const char* name;
    bool write_index;
    const char* message;
  };
  // A missing index and an empty one are told apart: the first gives the file-not-found text, the
  // second the general one.
  for (const Case& c : {Case{"no template.idx", false, "               FILE NOT FOUND                 "},
                        Case{"empty template.idx", true, "             ERROR HAS OCCURED                "}}) {
    HeadlessConsole h;
    if (c.write_index) h.write_file("template.idx", "");
    // Answers the error box; without a key there the run would end in InputEnded and not return.
    h.type("x");
    run_recview(h.console);
    EXPECT_EQ(h.text(19, 19, 46), c.message) << c.name;
    EXPECT_EQ(h.handover.master_starts, 1) << c.name;
  }
}

// Another program writes the list's file while it waits for a key: after a
// second's pause the list shows the file as it is, the bar on the record
// it was on wherever that went, else on the same number; a switch of
// template by another menu meanwhile does not move the list.
TEST(KeywordList, FollowsWhatAnotherProgramWrites) {
  const auto keys = [](const std::vector<int>& numbers) {
    std::string out;
    for (int n : numbers) out += record_bytes("Key " + std::to_string(n));
    return out;
  };
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> meanwhile;
    std::vector<const char*> rows;  // the keywords on rows 1 to 4
    int bar_row;
  };
  // Puts a complete new file in place of the old one under the same name, so the list has to
  // notice a replaced file as well as one written under its own name.
  const auto renamed_in = [](HeadlessConsole& h, const std::string& bytes) {
    h.write_file("temp.dat", bytes);
    std::filesystem::rename(h.dir() / "temp.dat", h.dir() / "qkbook.dat");
  };
  // The bar starts on Key 2. If that record moves, the bar goes with it: to row 1 when Key 1 is
  // deleted, to row 3 after the sort. If it is deleted, the bar keeps number 2, now Key 3, or
  // steps back to 1 when one record is left.
  const Case cases[] = {
      {"a record appended", [&](HeadlessConsole& h) { h.write_file("qkbook.dat", keys({1, 2, 3, 9})); },
       {"Key 1", "Key 2", "Key 3", "Key 9"}, 2},
      {"an earlier record deleted", [&](HeadlessConsole& h) { renamed_in(h, keys({2, 3})); }, {"Key 2", "Key 3", "", ""}, 1},
      {"the bar's record deleted", [&](HeadlessConsole& h) { renamed_in(h, keys({1, 3})); }, {"Key 1", "Key 3", "", ""}, 2},
      {"the last record, under the bar, deleted", [&](HeadlessConsole& h) { renamed_in(h, keys({1})); },
       {"Key 1", "", "", ""}, 1},
      {"sorted", [&](HeadlessConsole& h) { renamed_in(h, keys({3, 1, 2})); }, {"Key 3", "Key 1", "Key 2", ""}, 3},
      {"another template chosen meanwhile",
       [&](HeadlessConsole& h) {
         h.write_file("qkmaga.dat", keys({7}));
         // Points the index at another template while the open list's own file grows to four
         // records; the list must show those four and not Key 7.
         h.write_file("template.idx", "3\r\n");
         h.write_file("qkbook.dat", keys({1, 2, 3, 4}));
       },
       {"Key 1", "Key 2", "Key 3", "Key 4"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessConsole h;
    h.write_file("template.idx", "2\r\n");
    h.write_file("qkbook.dat", keys({1, 2, 3}));
    h.press_extended(scan::down).pause();
    test::HookedKeys hooked(h.keys);
    // The change is made when the pause is read, after the down key, so the list has already
    // settled on Key 2 from the old file.
    hooked.hook = [&](const Key& k) {
      if (k == test::ScriptedKeys::pause) c.meanwhile(h);
    };
    Console console = with_keyboard(h.console, hooked);
    EXPECT_THROW(run_recview(console), InputEnded);
    for (int row = 1; row <= 4; ++row) {
      std::string want = c.rows[static_cast<size_t>(row - 1)];
      // Rows past the end of the new file are expected as 25 blanks, so keywords left from the
      // longer old file would fail.
      want.resize(25, ' ');
      EXPECT_EQ(h.text(6 + row, 33, 25), want) << row;
      EXPECT_EQ(h.screen.at(6 + row, 33).bg, row == c.bar_row ? 7 : 6) << row;
    }
  }
}
