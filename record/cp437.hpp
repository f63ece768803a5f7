#pragma once
#include <optional>
#include <string>

namespace rec {

// The Unicode character a code page 437 byte is shown as.
char32_t cp437_to_unicode(unsigned char byte);
// The byte of a Unicode character, when code page 437 has it (U+0000 is 0).
std::optional<unsigned char> unicode_to_cp437(char32_t c);
// A character as UTF-8 bytes.
std::string utf8(char32_t c);

}  // namespace rec
