#pragma once
#include "browser.hpp"
#include "screen/console.hpp"

namespace rec {

enum class ListChoice { open_record, leave };

// The keyword list from its initialisation to Enter or Esc. The list offset
// is kept; the bar starts on row 1.
ListChoice run_keyword_list(Console& console, Browser& browser);

}  // namespace rec
