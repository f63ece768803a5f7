/*
 * Checks the text screen as a grid of 25 rows by 80 columns, both counted from 1, and reads it
 * back through at, text and cursor. Writes start at the current position, use the current colours
 * and move the position on, so the order of calls decides what a cell holds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "record/error.hpp"
#include "screen/screen.hpp"

using namespace rec;

TEST(Screen, ClearUsesTheCurrentColoursAndHomesThePosition) {
  Screen s;
  s.color(0, 7);
  s.locate(5, 5);
  s.clear();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.at(r, c), (Cell{' ', 0, 7}));
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 1);
}

TEST(Screen, WritesKeepOrEndTheLineAndNeverScroll) {
  Screen s;
  s.color(1, 2);
  s.locate(3, 78);
  s.print("abcde");  // past column 80 it goes on in the next row
  EXPECT_EQ(s.text(3, 78, 3), "abc");
  EXPECT_EQ(s.text(4, 1, 2), "de");
  EXPECT_EQ(s.at(4, 1), (Cell{'d', 1, 2}));
  s.locate(10, 10);
  s.print_line("x");
  EXPECT_EQ(s.row(), 11);
  EXPECT_EQ(s.column(), 1);
  s.locate(25, 1);
  s.print(std::string(80, '='));  // the whole bottom row, with nothing moving up
  // Moving away first also brings out a scroll that was held back until the position next changes.
  s.locate(24, 1);
  EXPECT_EQ(s.text(25, 1, 80), std::string(80, '='));
  EXPECT_EQ(s.text(4, 1, 2), "de");
  s.locate(25, 1);
  s.print_line("y");
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.text(4, 1, 2), "de");
  // Bytes are stored as they are, control characters and 0 included.
  s.locate(1, 1);
  s.print(std::string("\x1b\x00\x07", 3));
  EXPECT_EQ(s.text(1, 1, 3), std::string("\x1b\x00\x07", 3));
}

TEST(Screen, TabFillsBlanksOrGoesOnFromTheNextRow) {
  Screen s;
  s.color(11, 6);
  s.locate(16, 19);
  // From column 19 the blanks fill 19 to 24, six cells, and the position stops on 25.
  s.tab(25);
  EXPECT_EQ(s.column(), 25);
  EXPECT_EQ(s.text(16, 19, 6), "      ");
  EXPECT_EQ(s.at(16, 24), (Cell{' ', 11, 6}));
  s.locate(5, 30);
  // Column 30 is already past 25, so the position goes on to row 6 and blanks are written from its
  // column 1.
  s.tab(25);
  EXPECT_EQ(s.row(), 6);
  EXPECT_EQ(s.column(), 25);
  EXPECT_EQ(s.at(6, 1), (Cell{' ', 11, 6}));
}

TEST(Screen, NumberFormat) {
  EXPECT_EQ(number_text(7), " 7 ");
  EXPECT_EQ(number_text(-7), "-7 ");
  EXPECT_EQ(number_text(0), " 0 ");
  EXPECT_EQ(number_text(32767), " 32767 ");
  Screen s;
  s.locate(1, 48);
  s.print("Record No.: ");
  s.print_number(17);
  s.print("/");
  s.print_number(120);
  // The label's 12 characters, 4 for 17 with its blanks, the slash and 5 for 120 make 22.
  EXPECT_EQ(s.text(1, 48, 22), "Record No.:  17 / 120 ");
}

TEST(Screen, OutOfRangeArgumentsAreIllegalFunctionCalls) {
  Screen s;
  for (auto f : std::vector<std::function<void()>>{[&] { s.locate(0, 1); }, [&] { s.locate(26, 1); },
                                                   [&] { s.locate(1, 81); }, [&] { s.color(16, 0); },
                                                   [&] { s.color(0, 8); }, [&] { s.tab(0); }}) {
    try {
      f();
      // Reached when the call returns normally; without it a missing range check would pass
      // unnoticed.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& e) {
      EXPECT_EQ(e.code(), code::illegal_function_call);
    }
  }
}

TEST(Screen, CursorShapeAndVisibility) {
  Screen s;
  EXPECT_FALSE(s.cursor().visible);
  s.show_cursor(2, 41, 4, 7);
  EXPECT_EQ(s.cursor(), (Cursor{true, 2, 41, 4, 7}));
  s.hide_cursor();
  EXPECT_FALSE(s.cursor().visible);
}
