#include "record_view.hpp"

namespace rec {

ViewExit run_record_view(Console& console, Browser&) {
  console.keys.wait_key();
  return ViewExit::back_to_list;
}

}  // namespace rec
