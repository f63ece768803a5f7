#pragma once
// Looking for a text in records the way the sort compares keywords: each
// byte through the sort's upper-casing, then compared as bytes. Zero and
// control bytes are bytes like any other.
#include <string>
#include <string_view>

namespace rec {

// The text with every byte upper-cased as the sort does it.
std::string sort_folded(std::string_view bytes);

// Whether the keyword of the record image (kRecordSize bytes) begins with
// the folded prefix. A prefix longer than the keyword never matches.
bool keyword_begins_with(const unsigned char* record, std::string_view folded_prefix);

// Whether one slot's bytes (the keyword, or a field) hold the folded text.
bool slot_holds(std::string_view slot, std::string_view folded_text);

// Whether the keyword or one of the 23 fields holds the folded text. A match
// never runs from one slot into the next.
bool record_holds(const unsigned char* record, std::string_view folded_text);

}  // namespace rec
