#pragma once
// The screen every new record starts from: the keyword prompt, the label
// column of the chosen template (or the template-number warning), and the
// names of the files to work on.
#include <string>

#include "console.hpp"

namespace rec {

struct FormFiles {
  std::string record_file;
  std::string counter_file;
};

// Reads template.idx and draws the empty form for it.
FormFiles draw_form_start(Console& console);

}  // namespace rec
