#pragma once
#include "screen/console.hpp"
#include "record_view.hpp"

namespace rec {

// For a record past the end of the file: the short alert tone and the
// "END OF FILE" box over the record view, until a key; then the list.
ViewExit end_of_file_notice(Console& console);

}  // namespace rec
