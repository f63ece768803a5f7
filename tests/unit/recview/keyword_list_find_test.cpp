// Home and End, type-ahead and find in the keyword list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_console.hpp"
#include "recview.hpp"

using namespace rec;
using rec::test::HeadlessConsole;
using rec::test::numbered_records;
using rec::test::record_bytes;

namespace {


// The records in an address book whose list is driven by the keys; the
// script ends with the list (or a box over it) on screen.
struct ListRun {
  // Kept as a member so that screen and sounds can still be examined after the run has ended.
  HeadlessConsole h;
  ListRun(const std::string& records, const std::vector<Key>& keys) {
    h.write_file("template.idx", "1\n");
    h.write_file("QKaddr.dat", records);
    for (const Key& k : keys) h.press(k);
    // Running out of scripted keys throws InputEnded out of the program, which freezes the screen
    // as the last key left it. A script that makes the program return normally fails here.
    EXPECT_THROW(run_recview(h.console), InputEnded);
  }
  // The number is printed with a blank on each side, as in " 188 "; stoi skips the leading blank
  // and stops at the trailing one.
  int first_record() const { return std::stoi(h.text(7, 25, 7)); }
  // Looks for background 7 in the first keyword column, from the top down, and gives 0 if no row
  // has it. The find prompt's field also has that background on screen row 12, so with a box open
  // the answer holds only for a bar above it.
  int bar_row() const {
    for (int row = 1; row <= 13; ++row)
      if (h.screen.at(6 + row, 33).bg == 7) return row;
    return 0;
  }
  // Both numbers count from 1, hence the minus one: first record 8 with the bar on row 13 is
  // record 20.
  int selected() const { return first_record() + bar_row() - 1; }
};

std::vector<Key> typed(const std::string& text) {
  std::vector<Key> keys;
  // The cast keeps code page letters positive: "\x82" must become key 130, not a negative number
  // where char is signed.
  for (char c : text) keys.push_back(Key::plain(static_cast<unsigned char>(c)));
  return keys;
}

// Joins scripts in reading order; a is a copy, so a shared script such as smith can be extended
// again and again. The left side has to be a named vector type, since a bare brace list cannot be
// an operand.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Key home = Key::extended(scan::home), end = Key::extended(scan::end), down = Key::extended(scan::down),
          pgdn = Key::extended(scan::page_down), f3 = Key::extended(scan::f3),
          shift_f3 = Key::extended(scan::shift_f3), enter = Key::plain(key::enter), esc = Key::plain(key::esc),
          long_wait = test::ScriptedKeys::pause;

// Compares whole cells, not just their characters, so a wrong colour counts as a difference, and
// so does a cursor left in another state.
bool same_cells(const Screen& a, const Screen& b) {
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kColumns; ++c)
      if (!(a.at(r, c) == b.at(r, c))) return false;
  return a.cursor() == b.cursor();
}

}  // namespace

TEST(ListHomeEnd, EndShowsTheLastPageHomeTheFirst) {
  struct Case {
    const char* name;
    int records;
    std::vector<Key> keys;
    int first_record, bar_row;
  };
  // With 20 records the last full page starts at 20 - 13 + 1 = 8. Three Page Downs put the first
  // row at 40, past the end, and End must still come back to 8.
  const Case cases[] = {
      {"end of 20", 20, {end}, 8, 13},
      {"end of 5 stays on the first page", 5, {end}, 1, 5},
      {"end of an empty file is record 1", 0, {end}, 1, 1},
      {"end from past the end comes back", 20, {pgdn, pgdn, pgdn, end}, 8, 13},
      {"home after end", 20, {end, home}, 1, 1},
      {"home from a later page", 40, {pgdn, down, home}, 1, 1},
  };
  for (const Case& c : cases) {
    ListRun run(numbered_records(c.records), c.keys);
    EXPECT_EQ(run.first_record(), c.first_record) << c.name;
    EXPECT_EQ(run.bar_row(), c.bar_row) << c.name;
    EXPECT_TRUE(run.h.sound.events.empty()) << c.name;
  }
}

TEST(ListHomeEnd, TheScreenIsTheOneArrowsAndPagesReach) {
  ListRun by_end(numbered_records(20), {end});
  // From record 1, twelve downs bring the bar to row 13 and the other seven scroll the page to 8,
  // so the 19 keys end on record 20.
  std::vector<Key> by_hand(19, down);
  ListRun by_arrows(numbered_records(20), by_hand);
  EXPECT_TRUE(same_cells(by_end.h.screen, by_arrows.h.screen));
}

TEST(ListJumps, ShorterRecordNumbersLeaveNoDigitsOfTheLongerOnes) {
  // From the page of records 188 to 200 back to record 1: " 1 " over
  // " 188 " must not read "1 8".
  const std::string records = numbered_records(200);
  ListRun fresh(records, {});
  // The scripts all start on the last page and return to record 1 by a different route: Home,
  // type-ahead and a find that wraps. The pause in the second removes the prefix box, which would
  // otherwise differ from the fresh screen.
  const std::vector<Key> cases[] = {
      {end, home},
      std::vector<Key>{end} + typed("k") + std::vector<Key>{long_wait},
      // A key the list ignores takes away the word that the find went round.
      std::vector<Key>{end, Key::plain('/')} + typed("key 1 ") + std::vector<Key>{enter, Key::extended(scan::f2)},
  };
  for (const std::vector<Key>& keys : cases) {
    ListRun jumped(records, keys);
    EXPECT_TRUE(same_cells(fresh.h.screen, jumped.h.screen)) << jumped.h.row(7);
  }
}

namespace {

// A sorted card file, keywords in mixed case.
std::string card_file() {
  std::string out;
  // The order matters, as the expected numbers below are positions here: Banana 2, berry 3, BERTHA
  // 4, Cherry 5, cider 6. In code page 437 the last keyword starts with a capital E acute, and
  // 0x82 is its small form.
  for (const char* k : {"apple", "Banana", "berry", "BERTHA", "Cherry", "cider", "date", "\x90mile"}) out += record_bytes(k);
  return out;
}

}  // namespace

TEST(ListTypeAhead, TheBarFollowsThePrefixWithTheSortsCaseFolding) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int selected;
    int alerts;  // short alert tones
    const char* box;  // the prefix shown, or nullptr for no box
  };
  // In "bex" the b selects Banana (2) and "be" moves on to berry (3); the x fits nothing, so it
  // sounds once and is left out of the prefix. Without the pause, b then c would have been the
  // prefix "bc" and not a jump to Cherry.
  const Case cases[] = {
      {"first letter", typed("b"), 2, 0, "b"},
      {"letters narrow it", typed("bert"), 4, 0, "bert"},
      {"capitals fold", typed("CI"), 6, 0, "CI"},
      {"code page letters fold", typed("\x82"), 8, 0, "\x82"},
      {"no match: tone, bar and prefix stay", typed("bex"), 3, 1, "be"},
      {"no match for the first letter", typed("q"), 1, 1, nullptr},
      {"a pause starts afresh", typed("b") + std::vector<Key>{long_wait} + typed("c"), 5, 0, "c"},
      {"a pause takes the box away", typed("ch") + std::vector<Key>{long_wait}, 5, 0, nullptr},
      {"another key starts afresh", typed("c") + std::vector<Key>{down} + typed("d"), 7, 0, "d"},
      {"after another key the box is gone", typed("c") + std::vector<Key>{down}, 6, 0, nullptr},
  };
  for (const Case& c : cases) {
    ListRun run(card_file(), c.keys);
    EXPECT_EQ(run.selected(), c.selected) << c.name;
    EXPECT_EQ(run.h.sound.alerts(1), c.alerts) << c.name;
    if (c.box) {
      std::string shown = c.box;
      // The box is 25 columns wide like the keyword, so the blanks after the prefix are checked in
      // its colours too.
      shown.resize(25, ' ');
      EXPECT_TRUE(run.h.shows(2, 32, repeat(218, 1) + repeat(196, 25) + repeat(191, 1), 0, 7)) << c.name;
      EXPECT_TRUE(run.h.shows(3, 33, shown, 4, 7)) << c.name;
    } else {
      // With no box, the three rows it would cover must be back to plain background over the full
      // width inside the frame.
      EXPECT_TRUE(run.h.shows(2, 2, std::string(78, ' '), 1, 3)) << c.name;
      EXPECT_TRUE(run.h.shows(3, 2, std::string(78, ' '), 1, 3)) << c.name;
      EXPECT_TRUE(run.h.shows(4, 2, std::string(78, ' '), 1, 3)) << c.name;
    }
  }
}

TEST(ListTypeAhead, AfterThePauseTheScreenIsTheOneTheArrowsReach) {
  ListRun typed_run(card_file(), typed("ci") + std::vector<Key>{long_wait});
  // Five downs from apple reach cider, record 6, the same one that "ci" selects.
  ListRun arrows(card_file(), std::vector<Key>(5, down));
  EXPECT_TRUE(same_cells(typed_run.h.screen, arrows.h.screen));
}

TEST(ListTypeAhead, SmallFilesAndLongPrefixes) {
  {
    ListRun run("", typed("a"));  // empty file
    EXPECT_EQ(run.selected(), 1);
    EXPECT_EQ(run.h.sound.alerts(1), 1);
  }
  {
    ListRun run(record_bytes("only"), typed("on"));
    EXPECT_EQ(run.selected(), 1);
    EXPECT_EQ(run.h.sound.alerts(1), 0);
  }
  {
    // The whole keyword matches; a 26th character can match nothing.
    ListRun run(record_bytes("a") + record_bytes(std::string(25, 'z')), typed(std::string(26, 'z')));
    EXPECT_EQ(run.selected(), 2);
    // The 25 letters that fit are silent and the 26th gives the single tone; the box keeps the 25.
    EXPECT_EQ(run.h.sound.alerts(1), 1);
    EXPECT_TRUE(run.h.shows(3, 33, std::string(25, 'z'), 4, 7));
  }
  {
    // A keyword far down the file: the page shows it from the top.
    std::string records = numbered_records(100) + record_bytes("Zebra");
    ListRun run(records, typed("z"));
    // Zebra is record 101, and 89 + 13 - 1 = 101: the page has moved just far enough to bring it
    // onto the bottom row.
    EXPECT_EQ(run.first_record(), 89);
    EXPECT_EQ(run.bar_row(), 13);
  }
}

namespace {

// Three of the four records hold "smith" in some case: record 1 in a field, record 3 in its
// keyword and record 4 in a late field. Baker, record 2, is the one a search for it must pass
// over.
std::string people() {
  std::string out;
  out += record_bytes("Adams", {"", "1 Smithfield Road"});
  out += record_bytes("Baker", {"", "2 High Street"});
  out += record_bytes("Smith, Jo", {});
  out += record_bytes("Turner", {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "smith & sons"});
  return out;
}

}  // namespace

TEST(ListFind, EnterF3AndShiftF3GoRoundTheFile) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int selected, alerts;
  };
  const Key slash = Key::plain('/'), ctrl_f = Key::plain(6);
  // A search starts beside the bar's record, not on it: from Adams "SMITH" gives 3, not 1. Passing
  // either end of the file sounds one alert, even when it leads back to the same record. In the
  // Shift+F3 case that asks, the bar is on 4 and the answer is 3, so the prompt remembers to
  // search backwards; forwards it would wrap to 1.
  const Case cases[] = {
      {"a field", std::vector<Key>{slash} + typed("SMITH") + std::vector<Key>{enter}, 3, 0},
      {"from the bar on", std::vector<Key>{down, down, down, ctrl_f} + typed("smith") + std::vector<Key>{enter}, 1, 1},
      {"F3 finds the next", std::vector<Key>{slash} + typed("smith") + std::vector<Key>{enter, f3}, 4, 0},
      {"F3 wraps round with the tone", std::vector<Key>{slash} + typed("smith") + std::vector<Key>{enter, f3, f3}, 1, 1},
      {"Shift+F3 goes back", std::vector<Key>{slash} + typed("smith") + std::vector<Key>{enter, shift_f3}, 1, 0},
      {"Shift+F3 goes back round", std::vector<Key>{slash} + typed("smith") + std::vector<Key>{enter, shift_f3, shift_f3}, 4, 1},
      {"Shift+F3 with nothing found before asks", std::vector<Key>{end, shift_f3} + typed("smith") + std::vector<Key>{enter}, 3, 0},
      {"the only match is the bar's own record", std::vector<Key>{slash} + typed("adams") + std::vector<Key>{enter}, 1, 1},
      {"F3 with nothing found before asks", std::vector<Key>{f3} + typed("high") + std::vector<Key>{enter}, 2, 0},
      {"a keyword's text and a field's are apart", std::vector<Key>{slash} + typed("jo 1") + std::vector<Key>{enter}, 1, 0},
      {"Esc cancels", std::vector<Key>{slash} + typed("turner") + std::vector<Key>{esc}, 1, 0},
      {"an empty text finds nothing", std::vector<Key>{slash, enter}, 1, 0},
  };
  for (const Case& c : cases) {
    ListRun run(people(), c.keys);
    EXPECT_EQ(run.selected(), c.selected) << c.name;
    EXPECT_EQ(run.h.sound.alerts(1), c.alerts) << c.name;
  }
}

TEST(ListFind, ThePromptAndTheNotFoundBoxLeaveTheScreenAsItWas) {
  // The reference screen has the bar on record 2, so a prompt that redrew the list from the top
  // would be noticed.
  ListRun before(people(), {down});
  {
    ListRun prompt(people(), std::vector<Key>{down, Key::plain('/')} + typed("bak"));
    // The box, the field in the editor's colours and the cursor in it.
    EXPECT_TRUE(prompt.h.shows(11, 16, repeat(201, 1) + repeat(205, 48) + repeat(187, 1), 15, 1));
    EXPECT_TRUE(prompt.h.shows(12, 16, repeat(186, 1) + " FIND: ", 15, 1));
    // The field is 40 columns wide, 24 to 63. After three letters the cursor stands at 24 + 3 =
    // 27.
    EXPECT_TRUE(prompt.h.shows(12, 24, "bak" + std::string(37, ' '), 0, 7));
    EXPECT_TRUE(prompt.h.shows(12, 64, " " + repeat(186, 1), 15, 1));
    EXPECT_TRUE(prompt.h.screen.cursor().visible);
    EXPECT_EQ(prompt.h.screen.cursor().column, 27);
  }
  ListRun cancelled(people(), std::vector<Key>{down, Key::plain('/')} + typed("bak") + std::vector<Key>{esc});
  EXPECT_TRUE(same_cells(before.h.screen, cancelled.h.screen));
  ListRun box(people(), std::vector<Key>{down, Key::plain('/')} + typed("nobody"));
  {
    ListRun shown(people(), std::vector<Key>{down, Key::plain('/')} + typed("nobody") + std::vector<Key>{enter});
    EXPECT_NE(shown.h.row(11).find("NO RECORD HOLDS THE TEXT"), std::string::npos);
    EXPECT_NE(shown.h.row(13).find("< OK >"), std::string::npos);
    EXPECT_EQ(shown.h.row(13).find("Cancel"), std::string::npos);
  }
  // The first Enter starts the search and the second answers the box; afterwards the bar must not
  // have moved.
  ListRun answered(people(), std::vector<Key>{down, Key::plain('/')} + typed("nobody") + std::vector<Key>{enter, enter});
  EXPECT_TRUE(same_cells(before.h.screen, answered.h.screen));
  EXPECT_EQ(answered.selected(), 2);
}

TEST(ListFind, RecordBytesAreMatchedAsBytes) {
  // Control and zero bytes in a record: they stay bytes, a zero is no blank.
  std::string odd = record_bytes("odd", {"x"});
  // Overwrites the first 7 bytes after the 25-byte keyword without changing the record's length.
  // The literal is split after \x01 because the letters a and b would be read as more hex digits,
  // and the length is given because the zero byte would otherwise end the string.
  odd.replace(25, 7, std::string("\x01" "ab\0cd\x1b", 7));
  const std::string records = record_bytes("first") + odd;
  ListRun found(records, std::vector<Key>{Key::plain('/')} + typed("AB") + std::vector<Key>{enter});
  EXPECT_EQ(found.selected(), 2);
  // The record has a zero byte between "ab" and "cd", so a typed blank must not match it.
  ListRun not_found(records, std::vector<Key>{Key::plain('/')} + typed("ab cd") + std::vector<Key>{enter});
  EXPECT_EQ(not_found.selected(), 1);
  EXPECT_NE(not_found.h.row(11).find("NO RECORD HOLDS THE TEXT"), std::string::npos);
  // The editor refuses what code page 437 lacks, as in every field.
  ListRun refused(records, std::vector<Key>{Key::plain('/'), Key::plain(kForeignCharacter), Key::plain(1)} + typed("a"));
  // Neither key before the "a" leaves a character in the field, and the two together beep once.
  EXPECT_EQ(refused.h.text(12, 24, 2), "a ");
  EXPECT_EQ(refused.h.sound.beeps(), 1);
}

TEST(ListFind, EmptyAndOneRecordFiles) {
  ListRun empty("", std::vector<Key>{Key::plain('/')} + typed("a") + std::vector<Key>{enter});
  EXPECT_NE(empty.h.row(11).find("NO RECORD HOLDS THE TEXT"), std::string::npos);
  ListRun one(record_bytes("alone"), std::vector<Key>{Key::plain('/')} + typed("lon") + std::vector<Key>{enter});
  EXPECT_EQ(one.selected(), 1);
  EXPECT_EQ(one.h.sound.alerts(1), 1);  // round to itself
}

// The prompt offers the last text, marked: Enter takes it, typing replaces
// it, another key edits it, Esc gives up.
TEST(ListFind, ThePromptOffersTheLastText) {
  const Key slash = Key::plain('/');
  // Ends on record 3 with "smith" remembered; the cases below continue from there.
  const std::vector<Key> smith = std::vector<Key>{slash} + typed("smith") + std::vector<Key>{enter};
  {
    ListRun offered(people(), smith + std::vector<Key>{slash});
    // The offered text has its own colours, 15 on 4, as the mark; the remaining 35 of the 40
    // columns are ordinary field.
    EXPECT_TRUE(offered.h.shows(12, 24, "smith", 15, 4));
    EXPECT_TRUE(offered.h.shows(12, 29, std::string(35, ' '), 0, 7));
    EXPECT_TRUE(offered.h.shows(13, 24, "<ENTER> FIND   <ESC> GIVE UP", 7, 1));
    EXPECT_TRUE(offered.h.shows(14, 16, repeat(200, 1) + repeat(205, 48) + repeat(188, 1), 15, 1));
  }
  struct Case {
    const char* name;
    std::vector<Key> then;
    int selected;
  };
  // From record 3, Enter repeats "smith" and goes on to 4, while "high" has to wrap to reach 2.
  // End keeps the offered text, so typing " &" makes "smith &", which Turner holds. A single
  // Backspace clears the whole offer.
  const Case cases[] = {
      {"Enter finds it again", {enter}, 4},
      {"typing replaces it", typed("high") + std::vector<Key>{enter}, 2},
      {"Backspace empties it", std::vector<Key>{Key::plain(key::backspace)} + typed("adams") + std::vector<Key>{enter},
       1},
      {"another key edits it", std::vector<Key>{Key::extended(scan::end)} + typed(" &") + std::vector<Key>{enter}, 4},
      {"Esc gives up", {esc}, 3},
  };
  for (const Case& c : cases) {
    ListRun run(people(), smith + std::vector<Key>{slash} + c.then);
    EXPECT_EQ(run.selected(), c.selected) << c.name;
    EXPECT_EQ(run.h.row(12).find("FIND"), std::string::npos) << c.name;  // the prompt has gone
  }
  // A text typed over the offer becomes the next one offered.
  ListRun remembered(people(), smith + std::vector<Key>{slash} + typed("high") + std::vector<Key>{enter, slash});
  EXPECT_TRUE(remembered.h.shows(12, 24, "high", 15, 4));
}

// Going round past the end or the start is said under the list as well as
// sounded, until the next key.
TEST(ListFind, AWrapIsSaidInAWord) {
  const std::vector<Key> smith = std::vector<Key>{Key::plain('/')} + typed("smith") + std::vector<Key>{enter};
  struct Case {
    const char* name;
    std::vector<Key> then;
    std::string said;
  };
  // The find itself stops on 3 without wrapping. Two F3 go 4, then 1; two Shift+F3 go 1, then 4.
  // The texts are filled to 27 columns, so the shorter one is also checked for leftovers.
  const Case cases[] = {
      {"none", {}, std::string(27, ' ')},
      {"past the end", {f3, f3}, "WRAPPED TO THE FIRST RECORD"},
      {"past the start", {shift_f3, shift_f3}, "WRAPPED TO THE LAST RECORD "},
      {"gone with the next key", {f3, f3, Key::extended(scan::f2)}, std::string(27, ' ')},
  };
  for (const Case& c : cases) {
    ListRun run(people(), smith + c.then);
    // A blank expectation is checked in the background's colours, 1 on 3, and a message in 4 on 3,
    // so that a cleared message leaves no colour behind.
    const bool colour = c.said[0] == ' ' ? run.h.shows(21, 32, c.said, 1, 3) : run.h.shows(21, 32, c.said, 4, 3);
    EXPECT_TRUE(colour) << c.name << ": " << run.h.row(21);
  }
}

// The record view opened on what a find found marks the slots that hold
// the text; opened otherwise, nothing.
TEST(ListFind, TheRecordViewMarksWhatTheFindFound) {
  const std::vector<Key> smith = std::vector<Key>{Key::plain('/')} + typed("smith") + std::vector<Key>{enter};
  const std::string values = "1 Smithfield Road" + std::string(23, ' ');
  // The second Enter opens record 3, where the match is in the keyword: that is marked 14 on 1,
  // and the empty field keeps its usual 4 on 7.
  ListRun keyword(people(), smith + std::vector<Key>{enter});
  EXPECT_TRUE(keyword.h.shows(1, 19, "Smith, Jo" + std::string(16, ' '), 14, 1));
  EXPECT_TRUE(keyword.h.shows(3, 41, std::string(40, ' '), 4, 7));
  ListRun field(people(), smith + std::vector<Key>{f3, f3, enter});  // round to Adams
  EXPECT_TRUE(field.h.shows(1, 19, "Adams", 1, 2));
  EXPECT_TRUE(field.h.shows(3, 41, values, 14, 1));
  EXPECT_TRUE(field.h.shows(2, 41, std::string(40, ' '), 4, 7));
  // In the second script the bar returns to the very record that was found, yet nothing is marked:
  // moving the bar ends the find's hold on it.
  for (const auto& [name, keys] : std::vector<std::pair<const char*, std::vector<Key>>>{
           {"by the arrows", {down, down, Key::extended(scan::up), Key::extended(scan::up), enter}},
           {"moved away from the find and back", smith + std::vector<Key>{down, Key::extended(scan::up), enter}}}) {
    ListRun plain(people(), keys);
    // The expected text is read back from the screen itself, so just the colours are under test,
    // whichever record is open.
    EXPECT_TRUE(plain.h.shows(3, 41, plain.h.text(3, 41, 40), 4, 7)) << name;
    EXPECT_TRUE(plain.h.shows(1, 19, plain.h.text(1, 19, 25), 1, 2)) << name;
  }
}
