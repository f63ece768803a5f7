#pragma once
// The record form's field table, one for both its callers: editing a
// record in recview and entering a new one in recadd. They differ only in
// where the keyword stands and in the texts the fields start with.
#include "screen/field_editor.hpp"
#include "record/record.hpp"

namespace rec {

// Entry 1 the keyword on row 1 from keyword_column (25 characters), entry
// e (2 to 24) field e - 1 on row e from column 41 (40 characters); no
// escape lock, any character. The texts are the record's.
FieldTable record_form_table(int keyword_column, const Record& record);
// The record the texts make, whichever way the editor ended.
Record record_of(const FieldTable& table);

}  // namespace rec
