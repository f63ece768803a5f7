// The field editor as tables of (texts, keys) -> (texts, screen, sounds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/field_editor.hpp"
#include "headless_console.hpp"

using namespace rec;
using Keys = std::vector<Key>;

namespace {

// The cast keeps bytes above 127 positive, so \x82 becomes code 130. A plain literal ends at its
// first zero byte, so code 0 cannot be typed this way.
Keys type(std::string_view s) {
  Keys k;
  for (char c : s) k.push_back(Key::plain(static_cast<unsigned char>(c)));
  return k;
}
Keys ext(int scan_code) { return {Key::extended(scan_code)}; }
Keys plain(int code) { return {Key::plain(code)}; }
// The left side is taken by value, so a chain of keys appends in reading order and a named
// sequence such as a case's keys stays unchanged.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Three fields: 5 cells at row 1 column 16, 6 at row 2 column 41, 4 at row 25 column 77 (the last cell).
struct Layout {
  int row, column, length;
};
// Counted from 0, while the field table counts from 1; table_of makes the shift.
constexpr Layout kLayout[] = {{1, 16, 5}, {2, 41, 6}, {25, 77, 4}};
// The fields are drawn in the first pair, 0 on 7. All four values differ, so a mix-up of field and
// normal colours shows up in the checks.
const EditorColours kColours{0, 7, 14, 1};

// Entries 1 to 3 are filled and entry 0 is left alone. Texts go in at whatever length the case
// gives, because fitting them to the field is the editor's work and part of what is tested.
FieldTable table_of(const std::vector<std::string>& texts, std::vector<int> locks = {0, 0, 0}, std::vector<int> kinds = {0, 0, 0}) {
  FieldTable t = FieldTable::with_count(3);
  for (size_t i = 1; i <= 3; ++i) {
    t.row[i] = kLayout[i - 1].row;
    t.column[i] = kLayout[i - 1].column;
    t.length[i] = kLayout[i - 1].length;
    t.escape_lock[i] = locks[i - 1];
    t.kind[i] = kinds[i - 1];
    t.text[i] = texts[i - 1];
  }
  return t;
}

// All keys are queued first, since the editor reads them until one ends it. The sequence must
// therefore finish with such a key, or the script runs out and InputEnded is thrown. The result
// leaves out entry 0 of the table, and the caller's table holds the edited texts as well.
std::vector<std::string> edit(test::HeadlessConsole& h, FieldTable& t, const Keys& keys) {
  for (const Key& k : keys) h.press(k);
  edit_fields(h.console, kColours, t);
  EXPECT_TRUE(h.keys.keys.empty()) << "the editor returned before the last key";
  return {t.text.begin() + 1, t.text.end()};
}

struct EscCase {
  const char* name;
  std::vector<std::string> texts;
  Keys keys;                          // Esc is pressed after them
  std::vector<std::string> expected;  // exactly as they stand: full length
  // The column is the field's first column plus the number of cells moved: 18 in field 1, which
  // begins at 16, is its third cell.
  int cursor_row, cursor_column;
  bool insert_shape = false;
  // No case in the table sets this, so every key listed there must be silent.
  int beeps = 0;
};

// Test listings name a case by its description, not by its bytes.
void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

// These have to stay above the table of cases: objects at namespace scope in one file are
// initialised in order, and the table copies these strings.
const std::string kAbcde = "abcde", kBlank6 = "      ", kBlank4 = "    ";

// Each case starts in overwrite mode on the first cell of field 1. Backspace after two Rights goes
// from column 18 to 17 and deletes there, so abcde becomes acde and a blank. Home on two blanks
// and ab stops at column 43, where X replaces the a. Centring ab in 6 cells puts 2 of the 4 spare
// blanks on each side; in 5 cells the 3 spare ones split into 1 before and 2 after. The held text
// uvwxyz loses its z in the 5-cell field and wxyz gains two blanks in the 6-cell one.
const EscCase kEscCases[] = {
    {"fitted on entry", {"abcdefgh", "xy", ""}, {}, {"abcde", "xy    ", kBlank4}, 1, 16},
    {"code 0 comes back unchanged", {std::string("a\0b", 3), "", ""}, {}, {std::string("a\0b  ", 5), kBlank6, kBlank4}, 1, 16},
    {"overwrite typing", {"hello", "", ""}, type("XY"), {"XYllo", kBlank6, kBlank4}, 1, 18},
    {"overwrite on the last position again and again", {kAbcde, "", ""}, ext(scan::ctrl_end) + type("123"), {"abcd3", kBlank6, kBlank4}, 1, 20},
    {"insert on the first position drops the last", {kAbcde, "", ""}, ext(scan::insert) + type("Z"), {"Zabcd", kBlank6, kBlank4}, 1, 17, true},
    {"insert on the last position", {kAbcde, "", ""}, ext(scan::insert) + ext(scan::ctrl_end) + type("XY"), {"abcdY", kBlank6, kBlank4}, 1, 20, true},
    {"Ins twice is overwrite again", {kAbcde, "", ""}, ext(scan::insert) + ext(scan::insert) + type("Z"), {"Zbcde", kBlank6, kBlank4}, 1, 17},
    {"Backspace on the first position", {kAbcde, "", ""}, plain(key::backspace), {kAbcde, kBlank6, kBlank4}, 1, 16},
    {"Backspace moves left and deletes", {kAbcde, "", ""}, ext(scan::right) + ext(scan::right) + plain(key::backspace), {"acde ", kBlank6, kBlank4}, 1, 17},
    {"Del in the middle", {kAbcde, "", ""}, ext(scan::right) + ext(scan::del), {"acde ", kBlank6, kBlank4}, 1, 17},
    {"Del on the last position", {kAbcde, "", ""}, ext(scan::ctrl_end) + ext(scan::del), {"abcd ", kBlank6, kBlank4}, 1, 20},
    {"Left and Right stop at the ends", {kAbcde, "", ""}, ext(scan::left) + ext(scan::right) + ext(scan::right) + ext(scan::right) + ext(scan::right) + ext(scan::right) + ext(scan::right), {kAbcde, kBlank6, kBlank4}, 1, 20},
    {"Ctrl+D and Ctrl+S move like Right and Left", {kAbcde, "", ""}, plain(4) + plain(4) + plain(19), {kAbcde, kBlank6, kBlank4}, 1, 17},
    {"scan code 19 (Alt+R) moves left", {kAbcde, "", ""}, ext(scan::right) + ext(scan::right) + ext(scan::alt_r), {kAbcde, kBlank6, kBlank4}, 1, 17},
    {"Ctrl+X and scan code 24 (Alt+O) move down", {"", "", ""}, plain(24) + ext(scan::alt_o) + type("x"), {"     ", kBlank6, "x   "}, 25, 78},
    {"Ctrl+E moves up", {"", "", ""}, ext(scan::page_down) + plain(5) + type("x"), {"     ", "x     ", kBlank4}, 2, 42},
    {"Home on blanks: first position", {"", "", ""}, ext(scan::down) + ext(scan::ctrl_end) + ext(scan::home), {"     ", kBlank6, kBlank4}, 2, 41},
    {"Home: first non-blank", {"", "  ab", ""}, ext(scan::down) + ext(scan::ctrl_end) + ext(scan::home) + type("X"), {"     ", "  Xb  ", kBlank4}, 2, 44},
    {"End on blanks: last position", {"", "", ""}, ext(scan::down) + ext(scan::end) + type("x"), {"     ", "     x", kBlank4}, 2, 46},
    {"End: just after the last non-blank", {"", " ab", ""}, ext(scan::down) + ext(scan::end) + type("c"), {"     ", " abc  ", kBlank4}, 2, 45},
    {"End on a full field: the last position", {kAbcde, "", ""}, ext(scan::end) + type("X"), {"abcdX", kBlank6, kBlank4}, 1, 20},
    {"Ctrl+Home", {kAbcde, "", ""}, ext(scan::ctrl_end) + ext(scan::ctrl_home) + type("Q"), {"Qbcde", kBlank6, kBlank4}, 1, 17},
    {"Up on field 1: back to its first position", {kAbcde, "", ""}, ext(scan::right) + ext(scan::up), {kAbcde, kBlank6, kBlank4}, 1, 16},
    {"Down on the last field: back to its first position", {"", "", "wxyz"}, ext(scan::page_down) + ext(scan::right) + ext(scan::down), {"     ", kBlank6, "wxyz"}, 25, 77},
    {"PgDn on the last field", {"", "", "wxyz"}, ext(scan::page_down) + ext(scan::right) + ext(scan::page_down), {"     ", kBlank6, "wxyz"}, 25, 77},
    {"PgUp", {"", "", ""}, ext(scan::page_down) + ext(scan::page_up) + ext(scan::right), {"     ", kBlank6, kBlank4}, 1, 17},
    {"Enter on a field other than the last moves down", {"", "", ""}, plain(key::enter) + type("e"), {"     ", "e     ", kBlank4}, 2, 42},
    {"Ctrl+F3 blanks the field", {kAbcde, "", ""}, ext(scan::right) + ext(scan::right) + ext(scan::ctrl_f3), {"     ", kBlank6, kBlank4}, 1, 16},
    {"Ctrl+F5 with nothing held blanks the field", {kAbcde, "", ""}, ext(scan::right) + ext(scan::ctrl_f5), {"     ", kBlank6, kBlank4}, 1, 17},
    {"Ctrl+F4 then Ctrl+F5 into a shorter field", {"", "uvwxyz", ""}, ext(scan::down) + ext(scan::ctrl_f4) + ext(scan::up) + ext(scan::ctrl_f5), {"uvwxy", "uvwxyz", kBlank4}, 1, 16},
    {"Ctrl+F5 into a longer field pads", {"", "", "wxyz"}, ext(scan::page_down) + ext(scan::ctrl_f4) + ext(scan::page_up) + ext(scan::down) + ext(scan::right) + ext(scan::ctrl_f5), {"     ", "wxyz  ", "wxyz"}, 2, 42},
    {"Ctrl+F4 changes nothing on screen", {kAbcde, "", ""}, ext(scan::ctrl_f4), {kAbcde, kBlank6, kBlank4}, 1, 16},
    {"Ctrl+F6 centres and moves down", {"", " ab", ""}, ext(scan::down) + ext(scan::ctrl_f6), {"     ", "  ab  ", kBlank4}, 25, 77},
    {"Ctrl+F6 drops the odd blank", {"ab", "", ""}, ext(scan::ctrl_f6), {" ab  ", kBlank6, kBlank4}, 2, 41},
    {"Ctrl+F6 on the last field stays there", {"", "", "x"}, ext(scan::page_down) + ext(scan::right) + ext(scan::ctrl_f6), {"     ", kBlank6, " x  "}, 25, 77},
    {"keys without an action do nothing", {kAbcde, "", ""}, plain(key::tab) + ext(scan::f2) + ext(scan::f9) + ext(scan::ctrl_f7) + plain(127) + ext(scan::ctrl_f10 + 1), {kAbcde, kBlank6, kBlank4}, 1, 16},
};

class EscCases : public testing::TestWithParam<EscCase> {};

TEST_P(EscCases, ReturnTextsScreenAndCursor) {
  const EscCase& c = GetParam();
  test::HeadlessConsole h;
  FieldTable t = table_of(c.texts);
  const auto texts = edit(h, t, c.keys + plain(key::esc));
  EXPECT_EQ(texts, c.expected);
  // The screen is compared with the same texts as the table, so a change to one that misses the
  // other fails.
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(h.shows(kLayout[i].row, kLayout[i].column, c.expected[i], 0, 7));
  // Esc leaves the cursor visible with its shape and the field colours set.
  const Cursor& cur = h.screen.cursor();
  EXPECT_TRUE(cur.visible);
  EXPECT_EQ(cur.row, c.cursor_row);
  EXPECT_EQ(cur.column, c.cursor_column);
  EXPECT_EQ(cur.start, c.insert_shape ? 4 : 6);
  EXPECT_EQ(cur.stop, 7);
  EXPECT_EQ(h.screen.fg(), 0);
  EXPECT_EQ(h.screen.bg(), 7);
  EXPECT_EQ(h.sound.beeps(), c.beeps);
  // With the beeps already counted, an equal total means that no other sound was made.
  EXPECT_EQ(h.sound.events.size(), static_cast<size_t>(c.beeps));
}

// Test names may hold only letters, digits and underscores, so every other character becomes an
// underscore: Ctrl+Home turns into Ctrl_Home. The names must also be unique, so two cases may not
// differ in punctuation alone. The cast is needed because isalnum is undefined for negative
// values.
INSTANTIATE_TEST_SUITE_P(FieldEditor, EscCases, testing::ValuesIn(kEscCases), [](const auto& test) {
  std::string n;
  for (const char* p = test.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(FieldEditor, NormalFinishBlanksCodeZeroAndCutsTrailingBlanks) {
  // The two ways to finish are Ctrl+F10 from field 1 and Enter on the last field, which PgDn
  // reaches in one step.
  for (const Keys& finish : {ext(scan::ctrl_f10), ext(scan::page_down) + plain(key::enter)}) {
    test::HeadlessConsole h;
    FieldTable t = table_of({std::string(" a\0b", 4), "      ", "toolong"});
    // The first text is padded to 5 cells, its code 0 becomes a blank and the blank at the end is
    // cut; the leading one stays. A field of blanks comes back empty, and toolong was already cut
    // to the 4 cells of field 3.
    EXPECT_EQ(edit(h, t, finish), (std::vector<std::string>{" a b", "", "tool"}));
    // Unlike Esc, a normal finish hides the cursor and sets the normal colours.
    EXPECT_FALSE(h.screen.cursor().visible);
    EXPECT_EQ(h.screen.fg(), kColours.normal_fg);
    EXPECT_EQ(h.screen.bg(), kColours.normal_bg);
    // The screen keeps the fields as last drawn, code 0 included.
    EXPECT_EQ(h.screen.text(1, 16, 5), std::string(" a\0b ", 5));
    EXPECT_TRUE(h.shows(25, 77, "tool", 0, 7));
  }
}

TEST(FieldEditor, EntryHidesTheCursorAndDrawsInFieldColours) {
  test::HeadlessConsole h;
  // Cursor and colours start out different from what the editor must set, so values merely left
  // over cannot pass.
  h.screen.show_cursor(10, 10, 0, 7);
  h.screen.color(4, 2);
  FieldTable t = table_of({"k", "v", "w"});
  // The first key is looked at once everything is drawn: the script ending throws from there.
  EXPECT_THROW(edit_fields(h.console, kColours, t), InputEnded);
  EXPECT_TRUE(h.shows(1, 16, "k    ", 0, 7));
  EXPECT_TRUE(h.shows(2, 41, "v     ", 0, 7));
  EXPECT_TRUE(h.shows(25, 77, "w   ", 0, 7));
  EXPECT_EQ(h.screen.cursor(), (Cursor{true, 1, 16, 6, 7}));
}

TEST(FieldEditor, EscapeLockRefusesEscWithTheBell) {
  test::HeadlessConsole h;
  FieldTable t = table_of({"", "", ""}, {1, 2, 0});
  // Refused on field 1; field 2's lock of 2 lets Esc go.
  EXPECT_EQ(edit(h, t, plain(key::esc) + type("a") + plain(key::esc) + ext(scan::down) + plain(key::esc)),
            (std::vector<std::string>{"a    ", kBlank6, kBlank4}));
  EXPECT_EQ(h.sound.beeps(), 2);
  EXPECT_EQ(h.screen.cursor().row, 2);
}

TEST(FieldEditor, CharacterKinds) {
  struct KindCase {
    int kind;
    std::string taken, refused;
  };
  // Kind 1 takes digits and blanks, kind 2 adds the minus and the point, and kind 3 adds brackets
  // and the slash. The other kinds tried, 7 and -1 included, put no limit on these characters.
  const KindCase cases[] = {
      {0, "aZ~!(\x82\xe1\x9c\xcd", ""},
      {1, "09 ", "a-.()/\x82"},
      {2, "09 -.", "a()/+"},
      {3, "09 ()-./", "a+,*"},
      {7, "aZ~", ""},
      {-1, "q", ""},
  };
  for (const auto& c : cases) {
    test::HeadlessConsole h;
    FieldTable t = table_of({"", "", ""});
    // The longest list of accepted characters has 9, too many for the usual 5 cells, where the
    // surplus would overwrite the last cell.
    t.length[1] = 20;
    t.kind[1] = c.kind;
    // The refused characters come first: had one been written or moved the cursor, the accepted
    // text would not begin in the first cell. The beep count then shows that each refusal sounds
    // once and accepted characters are silent.
    const auto texts = edit(h, t, type(c.refused) + type(c.taken) + plain(key::esc));
    EXPECT_EQ(texts[0], c.taken + std::string(20 - c.taken.size(), ' ')) << "kind " << c.kind;
    EXPECT_EQ(h.sound.beeps(), static_cast<int>(c.refused.size())) << "kind " << c.kind;
  }
}

TEST(FieldEditor, ACharacterTheCodePageLacksIsRefusedWithTheBell) {
  test::HeadlessConsole h;
  FieldTable t = table_of({"ab", "", ""});
  // Field 1 is of kind 0, so this refusal does not depend on the kind. The next character still
  // replaces the a in the first cell. The expected literal is split because b is a hex digit and
  // would be read as part of the escape.
  EXPECT_EQ(edit(h, t, plain(kForeignCharacter) + type("\x82") + plain(key::esc)), (std::vector<std::string>{"\x82" "b   ", kBlank6, kBlank4}));
  EXPECT_EQ(h.sound.beeps(), 1);
}

TEST(FieldEditor, EnterOnTheLastFieldAndCtrlF10FromTheFirstFinish) {
  test::HeadlessConsole h;
  FieldTable t = table_of({"one", "two", "six"});
  EXPECT_EQ(edit(h, t, type("X") + ext(scan::ctrl_f10)), (std::vector<std::string>{"Xne", "two", "six"}));

  test::HeadlessConsole h2;
  FieldTable t2 = table_of({"one", "two", "six"});
  // The first two Enters only move on, to fields 2 and 3. Y replaces the s of six, and the third
  // Enter finishes.
  EXPECT_EQ(edit(h2, t2, plain(key::enter) + plain(key::enter) + type("Y") + plain(key::enter)), (std::vector<std::string>{"one", "two", "Yix"}));
}

TEST(FieldEditor, TypedCharacterIsWrittenAtTheCursor) {
  // Overwrite mode writes the one cell; insert mode redraws the field.
  test::HeadlessConsole h;
  FieldTable t = table_of({"", "abcdef", ""});
  // Down and Right lead to column 42, where Q replaces the b. R is then inserted at column 43,
  // pushes the f out of the field and leaves the cursor at column 44 in its insert shape.
  edit(h, t, ext(scan::down) + ext(scan::right) + type("Q") + ext(scan::insert) + type("R") + plain(key::esc));
  EXPECT_TRUE(h.shows(2, 41, "aQRcde", 0, 7));
  EXPECT_EQ(h.screen.cursor(), (Cursor{true, 2, 44, 4, 7}));
}

}  // namespace
