// Editing and printing in the real recview, keys as xterm sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

std::string slot(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string record(const std::string& keyword, const std::vector<std::string>& fields) {
  std::string out = slot(keyword, 25);
  for (size_t k = 0; k < 23; ++k) out += slot(k < fields.size() ? fields[k] : "", 40);
  return out;
}

std::string books() { return record("Key 1", {"one"}) + record("Key 2", {"first of 2", "second"}) + record("Key 3", {"three"}); }

// recview on the Books file with record 2 open in the record view.
void open_record_two(PtySession& s) {
  ASSERT_TRUE(s.wait_for("Key 3")) << s.screen_dump();
  s.send(keys::down);
  ASSERT_TRUE(s.wait_until([&] { return s.colour(8, 33) == CellColour{4, 7}; })) << s.screen_dump();  // the bar on Key 2
  s.send(keys::enter);
  ASSERT_TRUE(s.wait_for("<E> EDIT")) << s.screen_dump();
}

TEST(RecviewEdit, EditKeywordAndFieldsThenSaveWithY) {
  DataDir dir;
  dir.write("template.idx", "2\n");
  dir.write("qkbook.dat", books());
  PtySession s(dir.path(), "recview");
  open_record_two(s);
  s.send("e");
  ASSERT_TRUE(s.wait_for("ENTER KEYWORD: ")) << s.screen_dump();
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_column(), 16);

  // Keyword: insert "A" before "Key 2", back to overwrite, delete the "K".
  s.send(std::string(keys::insert) + "A" + std::string(keys::insert) + std::string(keys::del));
  // Field 1: End, Backspace over the "2", type "two".
  s.send(std::string(keys::down) + std::string(keys::end) + std::string(keys::backspace) + "two");
  // Field 2 centred with Ctrl+F6, which moves on to field 3; type there and mend one letter.
  s.send(std::string(keys::down) + std::string(keys::ctrl_f6) + "third" +
         std::string(keys::left) + std::string(keys::left) + "X");
  ASSERT_TRUE(s.wait_for("thiXd")) << s.screen_dump();
  EXPECT_EQ(s.text(1, 16, 6), "Aey 2 ");
  EXPECT_EQ(s.text(3, 41, 40), slot(std::string(17, ' ') + "second", 40));
  s.send(keys::ctrl_f10);
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  EXPECT_EQ(dir.read("qkbook.dat"), books());
  s.send("Y");
  ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();

  const std::string want = record("Key 1", {"one"}) +
                           record("Aey 2", {"first of two", std::string(17, ' ') + "second", "thiXd"}) +
                           record("Key 3", {"three"});
  EXPECT_EQ(dir.read("qkbook.dat"), want);
}

// Typing in insert mode lets the terminal move the rest of the row along
// (in the keyword, which ends mid-row, and in fields, which end at the
// row's end, full or not); the screen must then be what a whole repaint
// shows, cell by cell.
TEST(RecviewEdit, InsertModeTypingShowsWhatAWholeRepaintShows) {
  DataDir dir;
  dir.write("template.idx", "2\n");
  const std::string full = "a field of text that fills it to its end";
  dir.write("qkbook.dat", record("Key 1", {"one"}) + record("Key 2 and more words", {full, "short field"}) +
                              record("Key 3", {"three"}));
  PtySession s(dir.path(), "recview");
  open_record_two(s);
  s.send("e");
  ASSERT_TRUE(s.wait_for("ENTER KEYWORD: ")) << s.screen_dump();
  const std::string right(keys::right), down(keys::down);
  s.send(right + right + std::string(keys::insert) + "xyz" + down + right + right + "12345" + down + right + "ab");
  ASSERT_TRUE(s.wait_for("sabhort field")) << s.screen_dump();
  EXPECT_EQ(s.text(1, 16, 25), "Kexyzy 2 and more words  ");
  EXPECT_EQ(s.text(2, 41, 40), "a 12345field of text that fills it to it");

  struct Cell {
    char32_t glyph;
    CellColour colour;
    bool operator==(const Cell&) const = default;
  };
  const auto cells = [&] {
    std::vector<Cell> all;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) all.push_back({s.glyph(r, c), s.colour(r, c)});
    return all;
  };
  const std::vector<Cell> typed = cells();
  const std::string typed_dump = s.screen_dump();
  s.resize(25, 81);  // and back: the program draws everything again
  s.settle(200);
  s.resize(25, 80);
  s.settle(300);
  EXPECT_TRUE(cells() == typed) << "typed:\n" << typed_dump << "repainted:\n" << s.screen_dump();
  s.send(keys::esc);
}

TEST(RecviewEdit, PrintToAFile) {
  DataDir dir;
  dir.write("template.idx", "2\n");
  dir.write("qkbook.dat", books());
  dir.write("paper.txt", "");
  PtySession s(dir.path(), "recview", {"RECVIEW_PRINTER=" + (dir.path() / "paper.txt").string()});
  open_record_two(s);
  s.send("p");
  ASSERT_TRUE(s.wait_for("Is the printer ready ?")) << s.screen_dump();
  s.send(keys::enter);
  ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();
  s.wait_until([&] { return s.text(6, 15, 10) == "│PRINTING│"; });
  EXPECT_EQ(s.text(6, 15, 10), "│PRINTING│");

  std::string want = "\r\n\r\nKEYWORD: " + slot("Key 2", 25) + "\r\n" + slot("first of 2", 40) + "\r\n" + slot("second", 40) + "\r\n";
  for (int k = 3; k <= 23; ++k) want += std::string(40, ' ') + "\r\n";
  EXPECT_EQ(dir.read("paper.txt"), want);
}

TEST(RecviewEdit, PrinterFaultsShowTheErrorBoxThenMaster) {
  for (const std::string printer : {"missing-dir/printer", "|exit 4"}) {
    DataDir dir;
    dir.write("template.idx", "2\n");
    dir.write("qkbook.dat", books());
    const std::string target = printer[0] == '|' ? printer : (dir.path() / printer).string();
    PtySession s(dir.path(), "recview", {"RECVIEW_PRINTER=" + target});
    open_record_two(s);
    s.send("P");
    ASSERT_TRUE(s.wait_for("Is the printer ready ?")) << s.screen_dump();
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for("We've got a problem")) << s.screen_dump();
    EXPECT_EQ(s.text(19, 19, 46), "               DEVICE FAULT                   ") << printer;
    s.send("x");
    ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();
  }
}

}  // namespace
