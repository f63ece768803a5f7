#pragma once
// The key records are ordered by: the keyword upper-cased, code page 437
// letters with accents folded into their capitals, compared as unsigned
// bytes over its full width.
#include <array>

#include "record/record.hpp"

namespace rec {

using SortKey = std::array<unsigned char, kKeywordWidth>;

// A to Z for a to z, and the 32 lower-case letters of the upper half of
// the code page that have a capital there; every other byte unchanged.
unsigned char sort_upper(unsigned char c);

// The key of a record, from the first kKeywordWidth bytes of its image.
SortKey sort_key_of(const unsigned char* keyword);

}  // namespace rec
