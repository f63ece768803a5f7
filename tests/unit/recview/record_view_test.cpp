// The record view as the user sees it, cell by cell, and its keys.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "record/catalogue.hpp"
#include "headless_console.hpp"
#include "record/record.hpp"
#include "recview.hpp"

using namespace rec;
using rec::test::HeadlessConsole;
using rec::test::numbered_records;
using rec::test::record_bytes;

namespace {

// Each record with two fields, the first numbered.
std::string records(int n) { return numbered_records(n, "Key", {"first of {n}", "second"}); }

// Runs recview until its key script ends.
void run_until_keys_end(HeadlessConsole& h) {
  try {
    run_recview(h.console);
    ADD_FAILURE() << "recview ended before its keys did";
  } catch (const InputEnded&) {
  }
}

// Opens the record on list row `row` of the first page and leaves the view on screen.
void open_record(HeadlessConsole& h, int row) {
  for (int i = 1; i < row; ++i) h.press_extended(scan::down);
  h.press(Key::plain(key::enter));
}

// recview on one record file, the record on list row `row` of the first
// page opened (after the keys `before`, such as a page down).
void view(HeadlessConsole& h, const char* template_number, const std::string& file, const std::string& bytes, int row,
          const std::function<void(HeadlessConsole&)>& before = {}) {
  h.write_file("template.idx", template_number);
  h.write_file(file, bytes);
  if (before) before(h);
  open_record(h, row);
}

struct Expected {
  std::array<std::string, 26> labels;  // by row; empty: the row's label column is not painted
  std::string keyword;                 // 25 cells as shown
  std::array<std::string, 24> fields;  // by field number, 40 cells as shown
  std::string number_line;             // from column 48
};

Expected expected_for(const Template* t, const std::string& keyword, const std::vector<std::string>& fields,
                      const std::string& number_line) {
  Expected e;
  for (int k = 1; k <= kFieldCount; ++k) {
    e.labels[static_cast<size_t>(k + 1)] = t ? t->labels[static_cast<size_t>(k - 1)] : "";
    const std::string f = k <= static_cast<int>(fields.size()) ? fields[static_cast<size_t>(k - 1)] : "";
    e.fields[static_cast<size_t>(k)] = f + std::string(40 - f.size(), ' ');
  }
  e.keyword = keyword + std::string(25 - keyword.size(), ' ');
  e.number_line = number_line;
  return e;
}

// Every one of the 2000 cells: the green background wherever nothing else is drawn.
void expect_view(const HeadlessConsole& h, const Expected& e) {
  struct Want {
    unsigned char ch = ' ';
    int fg = 1, bg = 2;
  };
  std::array<std::array<Want, 81>, 26> want{};
  auto put = [&](int r, int c, const std::string& text, int fg, int bg) {
    for (size_t i = 0; i < text.size(); ++i) want[static_cast<size_t>(r)][static_cast<size_t>(c) + i] = {static_cast<unsigned char>(text[i]), fg, bg};
  };
  put(1, 10, "KEYWORD: " + e.keyword, 1, 2);
  put(1, 48, e.number_line, 1, 2);
  for (int r = 2; r <= 24; ++r) {
    if (!e.labels[static_cast<size_t>(r)].empty()) put(r, 1, e.labels[static_cast<size_t>(r)], 0, 7);
    put(r, 41, e.fields[static_cast<size_t>(r - 1)], 4, 7);
  }
  put(25, 10, "<ESC> BACK", 1, 2);
  put(25, 30, "<P>RINT displayed record", 1, 2);
  put(25, 64, "<E> EDIT", 1, 2);
  int wrong = 0;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      const Want& w = want[static_cast<size_t>(r)][static_cast<size_t>(c)];
      const Cell& cell = h.screen.at(r, c);
      if ((cell.ch != w.ch || cell.fg != w.fg || cell.bg != w.bg) && wrong++ < 5)
        ADD_FAILURE() << "row " << r << " column " << c << ": " << int(cell.ch) << " in " << int(cell.fg) << " on "
                      << int(cell.bg) << ", expected " << int(w.ch) << " in " << w.fg << " on " << w.bg << "; row reads \""
                      << h.row(r) << "\"";
    }
  EXPECT_EQ(wrong, 0);
}

TEST(RecordView, EachTemplateCellByCell) {
  struct Case {
    int template_number;
    const char* file;
    std::string bytes;
    int row;  // opened, and so the record's number
    const char* number_line;
    int label_row;
    const char* label;
  };
  const Case cases[] = {
      // The trailing piece is no record.
      {2, "qkbook.dat", records(3) + std::string(100, 'z'), 2, "Record No.:  2 / 3 ", 2,
       "      Author: ........................  "},
      {13, "qknone.dat", records(1), 1, "Record No.:  1 / 1 ", 3, "            No template                 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.template_number);
    HeadlessConsole h;
    view(h, (std::to_string(c.template_number) + "\n").c_str(), c.file, c.bytes, c.row);
    run_until_keys_end(h);
    const std::string n = std::to_string(c.row);
    expect_view(h, expected_for(find_template(c.template_number), "Key " + n, {"first of " + n, "second"}, c.number_line));
    EXPECT_TRUE(h.shows(c.label_row, 1, c.label, 0, 7));
    EXPECT_TRUE(h.sound.events.empty());
  }
}

TEST(RecordView, TemplateNumberWarningOnTheNoneFile) {
  for (const char* number : {"0", "14"}) {
    HeadlessConsole h;
    view(h, number, "qknone.dat", records(2), 2);
    run_until_keys_end(h);
    Expected e = expected_for(nullptr, "Key 2", {"first of 2", "second"}, "Record No.:  2 / 2 ");
    e.labels[3] = e.labels[4] = e.labels[7] = kBlankLabel;
    e.labels[5] = "     WARNING: File 'Template.idx'       ";
    e.labels[6] = "     is missing or damaged.             ";
    expect_view(h, e);
    EXPECT_EQ(h.sound.alerts(5), 1) << number;
    EXPECT_EQ(h.sound.events.size(), 2u) << number;
  }
}

TEST(RecordView, RecordPastTheEndShowsBlanksAndItsNumber) {
  HeadlessConsole h;
  // Page down, then row 8: record 21 of 12.
  view(h, "2\n", "qkbook.dat", records(12), 8, [](HeadlessConsole& c) { c.press_extended(scan::page_down); });
  run_until_keys_end(h);
  expect_view(h, expected_for(find_template(2), "", {}, "Record No.:  21 / 12 "));
}

TEST(RecordView, ControlBytesReachTheScreenModelAsTheyAre) {
  HeadlessConsole h;
  view(h, "3\n", "qkmaga.dat", record_bytes(std::string("k\x01\x1b", 3), {std::string("\x07\x0d\x0a\x7f\xff", 5)}), 1);
  run_until_keys_end(h);
  EXPECT_EQ(h.screen.text(1, 19, 3), std::string("k\x01\x1b", 3));
  EXPECT_TRUE(h.shows(2, 41, std::string("\x07\x0d\x0a\x7f\xff", 5) + std::string(35, ' '), 4, 7));
  EXPECT_TRUE(h.shows(25, 64, "<E> EDIT", 1, 2));  // nothing ran over into the next row
}

TEST(RecordView, RefusedKeysSoundTheThreeTickToneAndChangeNothing) {
  HeadlessConsole h;
  view(h, "2\n", "qkbook.dat", records(3), 1);
  // Down is extended 80, the code of "P": it must not print. Enter, a digit, a letter, an arrow, F2.
  h.press_extended(scan::down).press(Key::plain(key::enter)).type("7x").press_extended(scan::up).press_extended(scan::f2);
  run_until_keys_end(h);
  EXPECT_EQ(h.sound.alerts(3), 6);
  EXPECT_EQ(h.sound.events.size(), 12u);
  expect_view(h, expected_for(find_template(2), "Key 1", {"first of 1", "second"}, "Record No.:  1 / 3 "));
  EXPECT_FALSE(h.printer.opened);
  EXPECT_EQ(h.handover.master_starts, 0);
}

TEST(RecordView, EscBringsBackTheSamePageWithTheBarOnItsFirstRow) {
  HeadlessConsole h;
  // Page from record 14; open record 17; Esc.
  view(h, "2\n", "qkbook.dat", records(30), 4, [](HeadlessConsole& c) { c.press_extended(scan::page_down); });
  h.press(Key::plain(key::esc));
  run_until_keys_end(h);
  EXPECT_TRUE(h.shows(7, 25, " 14 ", 1, 3));
  EXPECT_TRUE(h.shows(7, 33, "Key 14" + std::string(19, ' '), 4, 7));  // the bar
  EXPECT_TRUE(h.shows(10, 33, "Key 17" + std::string(19, ' '), 0, 6));
  EXPECT_TRUE(h.shows(2, 2, std::string(30, ' '), 1, 3));  // cleared to cyan again
  EXPECT_TRUE(h.sound.events.empty());
}

TEST(RecordView, UpperAndLowerCaseLettersChooseAlike) {
  struct Case {
    const char* letter;
    int row, column;  // column 0: anywhere in the row
    std::string shown;
  };
  for (const Case& c : {Case{"e", 1, 1, "ENTER KEYWORD: "}, Case{"E", 1, 1, "ENTER KEYWORD: "},
                        Case{"p", 11, 0, "Is the printer ready ?"}, Case{"P", 11, 0, "Is the printer ready ?"}}) {
    HeadlessConsole h;
    view(h, "2\n", "qkbook.dat", records(3), 1);
    h.type(c.letter);
    run_until_keys_end(h);
    if (c.column > 0) EXPECT_EQ(h.text(c.row, c.column, static_cast<int>(c.shown.size())), c.shown) << c.letter;
    else EXPECT_NE(h.row(c.row).find(c.shown), std::string::npos) << c.letter;
  }
}

TEST(RecordView, MissingTemplateIndexIsFileNotFound) {
  HeadlessConsole h;
  view(h, "2\n", "qkbook.dat", records(3), 1);
  h.press(Key::plain(key::esc));  // the error box's key
  // The list read template.idx; remove it before the view reads it again.
  struct RemoveOnEnter final : Keyboard {
    HeadlessConsole& h;
    explicit RemoveOnEnter(HeadlessConsole& c) : h(c) {}
    std::optional<Key> poll() override { return h.keys.poll(); }
    Key wait_key() override {
      const Key k = h.keys.wait_key();
      if (k == Key::plain(key::enter)) std::filesystem::remove(h.dir() / "template.idx");
      return k;
    }
    std::optional<Key> wait_key_for(std::chrono::milliseconds limit) override {
      const std::optional<Key> k = h.keys.wait_key_for(limit);
      if (k == Key::plain(key::enter)) std::filesystem::remove(h.dir() / "template.idx");
      return k;
    }
  } keys(h);
  Console console{h.screen, keys, h.sound, h.printer, h.handover, h.files};
  run_recview(console);
  EXPECT_TRUE(h.shows(19, 19, "               FILE NOT FOUND                 ", 10, 6));
  EXPECT_EQ(h.handover.master_starts, 1);
}

}  // namespace
