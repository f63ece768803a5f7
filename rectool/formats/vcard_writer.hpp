#pragma once
// Records as vCard 4.0 (RFC 6350): CRLF line ends, lines folded at 75
// octets without splitting a character, text escaped, VERSION right after
// BEGIN, FN always.
#include <string>
#include <string_view>

#include "record/catalogue.hpp"

namespace rec::tool {

// Appends the card of one record (945 bytes) of a template with a mapping.
void append_vcard(std::string& out, const Template& t, const unsigned char* bytes);

// Appends "name:value" (value already escaped) folded, with CR LF.
void append_folded(std::string& out, std::string_view line);

}  // namespace rec::tool
