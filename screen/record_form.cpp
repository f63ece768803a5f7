/*
 * Maps a record to the editor's field table and back. Table entries count from 1 and record slots
 * from 0, so entry e carries slot e - 1.
 */
#include "screen/record_form.hpp"

#include <string>
#include <vector>

namespace rec {
namespace {

constexpr int kFieldColumn = 41;

}  // namespace

FieldTable record_form_table(int keyword_column, const Record& record) {
  FieldTable table = FieldTable::with_count(kSlotCount);
  for (int e = 1; e <= kSlotCount; ++e) {
    const auto i = static_cast<size_t>(e);
    table.row[i] = e;
    table.column[i] = e == 1 ? keyword_column : kFieldColumn;
    table.length[i] = Record::slot_width(e - 1);
    table.escape_lock[i] = 0;
    table.kind[i] = 0;
    table.text[i] = record.slot(e - 1);
  }
  return table;
}

Record record_of(const FieldTable& table) {
  // Entry 0 is no field and is skipped, so text[1] becomes the first slot.
  return Record::from_texts(std::vector<std::string>(table.text.begin() + 1, table.text.end()));
}

}  // namespace rec
