#pragma once
// The names rectool gives a template's record slots: in the CSV header and
// in the messages that point at a bad value.
#include <string>
#include <string_view>

#include "record/catalogue.hpp"

namespace rec::tool {

// A label without its leading blanks, dots and trailing blanks; "" for a
// blank label.
std::string caption_of(const char* label);

// Slot 0 is "keyword"; field k is its caption, or "field k" when blank.
std::string column_name(const Template& t, int slot);

// The slot a name gives by number: 0 for "keyword", k for the digits of a
// field number 1 to 23; -1 for anything else.
int slot_number(std::string_view name);

// For messages: "keyword", "field 3 (Author)" or "field 4".
std::string slot_description(const Template& t, int slot);

}  // namespace rec::tool
