#pragma once
// The nearest plain form of characters code page 437 lacks, for an import
// that replaces them rather than refusing the file.
#include <string>
#include <string_view>

namespace rec::tool {

// utf8 (valid UTF-8, characters code page 437 has no form for) in Latin
// letters, as near as the whole of Unicode allows: letters of other
// scripts spelled in Latin, accents and ligatures taken apart, typographic
// marks as their ASCII forms, a currency sign as its ISO code ("€" is
// "EUR"). What even that cannot spell comes back as it was.
std::string nearest_plain(std::string_view utf8);

// utf8 with each letter code page 437 lacks in its other case where code
// page 437 has that one ("Ú" as "ú"), for a text that is folded
// anyway.
std::string in_a_case_code_page_437_has(std::string_view utf8);

}  // namespace rec::tool
