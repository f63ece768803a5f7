#pragma once
// The one routine through which the user types record data: a set of
// fixed-length fields at fixed places, edited from the keyboard.
#include <string>
#include <vector>

#include "screen/console.hpp"

namespace rec {

struct EditorColours {
  int field_fg = 0, field_bg = 7;    // every field character and the cursor
  int normal_fg = 0, normal_bg = 7;  // set when the editor finishes normally
};

// The six parallel tables and the count. Entry 0 is unused, so that entry i
// is field i as the callers number them (1 to count).
struct FieldTable {
  std::vector<int> row, column, escape_lock, length, kind;
  std::vector<std::string> text;
  int count = 0;
  static FieldTable with_count(int n);
};

// Edits the texts in place. A normal finish (Enter on the last field,
// Ctrl+F10) gives texts with code-0 characters made blanks and trailing
// blanks removed; Esc gives them exactly as they stand, at full length.
void edit_fields(Console& console, const EditorColours& colours, FieldTable& table);

}  // namespace rec
