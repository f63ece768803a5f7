#pragma once
#include <optional>

#include "browser.hpp"
#include "screen/console.hpp"
#include "record_view.hpp"

namespace rec {

// Deleting the shown record, from the record view's Del or "D": the
// question (No until the user moves), then, under the data directory's lock,
// the record moved to the .del file and the list with its bar on the record
// that took the deleted one's number. Nothing when the answer is No: the
// view stays as it was.
std::optional<ViewExit> run_record_delete(Console& console, Browser& browser);

}  // namespace rec
