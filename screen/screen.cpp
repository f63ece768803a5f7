/*
 * Models a text screen in memory: color and locate set the state that printing uses, and each
 * printed byte goes through put, which stores it with the current colours and advances the
 * position. Rows and columns count from 1, while the cells lie row by row in one array from 0.
 * Values out of range fail before any state changes.
 */
#include "screen/screen.hpp"

#include "record/error.hpp"

namespace rec {

void Screen::clear() {
  for (auto& c : cells_) c = Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  row_ = 1;
  column_ = 1;
}

void Screen::color(int fg, int bg) {
  if (fg < 0 || fg > 15 || bg < 0 || bg > 7)
    fail(code::illegal_function_call, "colour " + std::to_string(fg) + " on " + std::to_string(bg));
  fg_ = fg;
  bg_ = bg;
}

void Screen::locate(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns)
    fail(code::illegal_function_call, "position " + std::to_string(row) + ", " + std::to_string(column));
  row_ = row;
  column_ = column;
}

void Screen::new_line() {
  // On row 25 the row stays, so further text overwrites that row from column 1.
  if (row_ < kRows) ++row_;
  column_ = 1;
}

void Screen::put(unsigned char ch) {
  // The wrap waits for the next byte: a print_line of exactly 80 characters from column 1 moves
  // down one row, not two.
  if (column_ > kColumns) new_line();
  cells_[static_cast<size_t>((row_ - 1) * kColumns + (column_ - 1))] =
      Cell{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  ++column_;
}

void Screen::print(std::string_view text) {
  for (char c : text) put(static_cast<unsigned char>(c));
}

void Screen::print_line(std::string_view text) {
  print(text);
  new_line();
}

void Screen::tab(int column) {
  if (column < 1 || column > kColumns) fail(code::illegal_function_call, "tab to column " + std::to_string(column));
  // From column 50, tab(10) goes to the next row and writes nine blanks there, in the current
  // colours.
  if (column_ > column) new_line();
  while (column_ < column) put(' ');
}

void Screen::print_number(long long n) { print(number_text(n)); }

void Screen::show_cursor(int row, int column, int start, int stop) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns || start < 0 || start > 31 || stop < 0 || stop > 31)
    fail(code::illegal_function_call, "cursor at " + std::to_string(row) + ", " + std::to_string(column));
  cursor_ = Cursor{true, row, column, start, stop};
}

void Screen::hide_cursor() { cursor_.visible = false; }

void Screen::copy_area(const Screen& from, int top, int left, int bottom, int right) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      // at() checks the position before the unchecked index below uses it.
      const Cell& cell = from.at(r, c);
      cells_[static_cast<size_t>((r - 1) * kColumns + (c - 1))] = cell;
    }
}

const Cell& Screen::at(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns)
    fail(code::illegal_function_call, "cell " + std::to_string(row) + ", " + std::to_string(column));
  return cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
}

std::string Screen::text(int row, int column, int length) const {
  std::string out;
  // A run does not wrap: a column past 80 fails in at().
  for (int i = 0; i < length; ++i) out += static_cast<char>(at(row, column + i).ch);
  return out;
}

std::string repeat(unsigned char ch, int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), static_cast<char>(ch)); }

}  // namespace rec
