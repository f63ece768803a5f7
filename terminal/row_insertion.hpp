#pragma once
// Typing in insert mode moves the rest of a field one place right. A
// terminal can show that by inserting one character, where writing the
// moved cells again costs a byte or more for each; this finds, between the
// row last shown and the row to show, whether that is what changed.
#include <optional>
#include <span>

#include "screen/screen.hpp"

namespace rec {

// Columns from 0.
struct RowInsertion {
  int at;    // the new cell
  int last;  // the last cell that moved; what it held before falls off
};

// The insertion that turns before into after, every other cell equal, or
// nothing when the rows differ in any other way (or in one cell only). When
// everything after the new cell moved, last is the row's last column.
std::optional<RowInsertion> find_insertion(std::span<const Cell> before, std::span<const Cell> after);

}  // namespace rec
