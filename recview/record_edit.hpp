#pragma once
#include "browser.hpp"
#include "console.hpp"
#include "record_view.hpp"

namespace rec {

// Editing the shown record in place, from the record view's "E": the
// end-of-file notice and back to the list for a record past the end;
// otherwise the editor, the save prompt and the menu.
ViewExit run_record_edit(Console& console, Browser& browser);

// The editor's table for the shown record: the keyword on row 1 from
// column 16, field k on row k + 1 from column 41.
FieldTable record_edit_table(const Record& record);

}  // namespace rec
