#pragma once
// Record text as Unicode and back: the screens' code page 437 glyphs, except
// that byte 0 (a blank on screen) is U+0000, so that every byte survives.
#include <string>
#include <string_view>

namespace rec::tool {

// The UTF-8 form of one byte.
std::string_view utf8_of(unsigned char byte);
void append_utf8(std::string& out, std::string_view bytes);

// Appends the code page 437 bytes of UTF-8 text to out and returns true, or
// returns false with problem describing the first character that has no
// code page 437 form (or is not UTF-8 at all).
bool append_cp437(std::string& out, std::string_view utf8, std::string& problem);

// How many characters a UTF-8 text holds (for columns in messages).
long count_characters(std::string_view utf8);
// The length in bytes of the first n characters of a UTF-8 text (all of it
// when it holds fewer).
size_t prefix_bytes(std::string_view utf8, long n);

}  // namespace rec::tool
