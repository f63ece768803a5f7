/*
 * Sets up a table of fields as parallel arrays, all zero or empty.
 */
#include "field_editor.hpp"

namespace rec {

FieldTable FieldTable::with_count(int n) {
  FieldTable t;
  // With n = 3 the indexes 0 to 3 are valid.
  const size_t size = static_cast<size_t>(n + 1);
  t.row.assign(size, 0);
  t.column.assign(size, 0);
  t.escape_lock.assign(size, 0);
  t.length.assign(size, 0);
  t.kind.assign(size, 0);
  t.text.assign(size, std::string());
  t.count = n;
  return t;
}

void edit_fields(Console&, const EditorColours&, FieldTable&) {}

}  // namespace rec
