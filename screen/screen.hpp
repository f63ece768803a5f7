#pragma once
// The 80 x 25 text screen as a grid of code page 437 cells with colours.
// Programs draw only into this model; a terminal shows it, tests read it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/number_text.hpp"

namespace rec {

struct Cell {
  unsigned char ch = ' ';
  std::uint8_t fg = 7;  // 0 to 15, PC numbering
  std::uint8_t bg = 0;  // 0 to 7
  bool operator==(const Cell&) const = default;
};

// A foreground on a background, PC numbering: what the palette's roles name.
struct Colours {
  int fg = 7, bg = 0;
};

struct Cursor {
  bool visible = false;
  int row = 1, column = 1;
  int start = 6, stop = 7;  // scan lines of the cell, 0 at the top, 7 at the bottom
  bool operator==(const Cursor&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  Screen() { clear(); }
  bool operator==(const Screen&) const = default;

  // Every cell a blank in the current colours; print position to 1, 1.
  void clear();
  void color(int fg, int bg);
  void color(Colours c) { color(c.fg, c.bg); }
  void locate(int row, int column);
  // Writes the bytes as they are; past column 80 a text goes on in the next
  // row. Nothing ever scrolls: the bottom row is the last one written.
  void print(std::string_view text);
  void print_line(std::string_view text);  // then column 1 of the next row
  // Blanks up to column - 1; from a position past it, from the next row.
  void tab(int column);
  // The number format: a blank or a minus sign, the digits, one blank.
  void print_number(long long n);
  void show_cursor(int row, int column, int start, int stop);
  void hide_cursor();
  // The cells of a rectangle as another screen holds them, so that a box
  // drawn over a screen can be taken away again.
  void copy_area(const Screen& from, int top, int left, int bottom, int right);

  const Cell& at(int row, int column) const;
  // The bytes of a run of cells, as stored (character 0 included).
  std::string text(int row, int column, int length) const;
  int row() const { return row_; }
  int column() const { return column_; }
  int fg() const { return fg_; }
  int bg() const { return bg_; }
  const Cursor& cursor() const { return cursor_; }

 private:
  void put(unsigned char ch);
  void new_line();

  std::array<Cell, kRows * kColumns> cells_{};
  int fg_ = 7, bg_ = 0;
  int row_ = 1, column_ = 1;  // column_ may be 81: just behind the last cell
  Cursor cursor_{};
};

std::string repeat(unsigned char ch, int n);

}  // namespace rec
