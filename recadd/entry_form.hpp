#pragma once
// The new-record form: 24 empty entries handed to the field editor, the
// texts it returns made into a record.
#include "console.hpp"
#include "field_editor.hpp"
#include "record.hpp"

namespace rec {

// Entry 1 the keyword (row 1, column 56, 25 characters), entry e (2 to 24)
// field e - 1 (row e, column 41, 40 characters); each text one blank.
FieldTable new_record_table();

// Lets the user fill in the form and returns the record it makes.
Record fill_in_record(Console& console, const EditorColours& colours);

}  // namespace rec
