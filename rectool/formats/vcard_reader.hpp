#pragma once
// Reading the cards of a vCard file (2.1, 3.0 or 4.0) into records of a
// template that has a vCard mapping.
#include <string>
#include <string_view>

#include "record/catalogue.hpp"
#include "rectool/formats/import_input.hpp"
#include "rectool/formats/input_record.hpp"

namespace rec::tool {

// Hands each card to sink as a record. A value longer than its field (or
// fields) is cut, and a property without a place is dropped; each is
// told in the record's notes, a line per property, naming the card and the
// line.
// A card that cannot be read (no END:VCARD, an unknown VERSION, a malformed
// line) throws ImportError naming the line.
void read_vcard(ImportInput& input, const std::string& file_name, const Template& t, RecordSink& sink);

}  // namespace rec::tool
