#pragma once
// The new-record form: the keyword prompt, the label column of the chosen
// template (or the template-number warning), and the empty entries handed
// to the field editor, whose texts make the new record.
#include <string>

#include "screen/console.hpp"
#include "screen/field_editor.hpp"
#include "record/record.hpp"

namespace rec {

struct FormFiles {
  std::string record_file;
  std::string counter_file;
};

// Reads template.idx and draws the empty form for it; returns the names of
// the files to work on.
FormFiles draw_form_start(Console& console);

// Lets the user fill in the form and returns the record it makes.
Record fill_in_record(Console& console, const EditorColours& colours);

}  // namespace rec
