#pragma once
#include "browser.hpp"
#include "screen/console.hpp"
#include "record_view.hpp"

namespace rec {

// Editing the shown record in place, from the record view's "E": the
// end-of-file notice and back to the list for a record past the end;
// otherwise the editor, the save prompt and the menu.
ViewExit run_record_edit(Console& console, Browser& browser);

}  // namespace rec
