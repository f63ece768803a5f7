#include "entry_form.hpp"

namespace rec {

FieldTable new_record_table() {
  FieldTable table = FieldTable::with_count(kSlotCount);
  for (int e = 1; e <= kSlotCount; ++e) {
    const auto i = static_cast<size_t>(e);
    const bool keyword = e == 1;
    table.row[i] = e;
    table.column[i] = keyword ? 56 : 41;
    table.length[i] = keyword ? kKeywordWidth : kFieldWidth;
    table.escape_lock[i] = 0;
    table.kind[i] = 0;
    table.text[i].assign(1, ' ');  // one blank, padded by the editor
  }
  return table;
}

Record fill_in_record(Console& console, const EditorColours& colours) {
  FieldTable table = new_record_table();
  edit_fields(console, colours, table);
  // No test on the keyword: an empty one is stored as blanks, a repeated
  // one is accepted again.
  return Record::from_texts(std::vector<std::string>(table.text.begin() + 1, table.text.end()));
}

}  // namespace rec
