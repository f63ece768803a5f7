#pragma once
// Record text as Unicode and back: the screens' code page 437 glyphs, except
// that byte 0 (a blank on screen) is U+0000, so that every byte survives.
#include <string>
#include <string_view>
#include <vector>

namespace rec::tool {

// The UTF-8 form of one byte.
std::string_view utf8_of(unsigned char byte);
void append_utf8(std::string& out, std::string_view bytes);

// Appends the code page 437 bytes of UTF-8 text to out and returns true, or
// returns false with problem describing the first character that has no
// code page 437 form (or is not UTF-8 at all).
bool append_cp437(std::string& out, std::string_view utf8, std::string& problem);

// A run of characters without a code page 437 form, put in their nearest
// plain form: character is where the run begins (from 1), from and to
// are UTF-8.
struct Replacement {
  long character = 0;
  std::string from, to;
};
// As above, but each run of characters without a code page 437 form is
// replaced by nearest_plain()'s form (a character even that has no form
// for as "?") and told in replaced. Text that is not UTF-8 still fails.
bool append_cp437_replacing(std::string& out, std::string_view utf8, std::string& problem,
                            std::vector<Replacement>& replaced);

// Whether code page 437 has a form for the character.
bool has_cp437_form(char32_t c);

// How many characters a UTF-8 text holds (for columns in messages).
long count_characters(std::string_view utf8);
// The length in bytes of the first n characters of a UTF-8 text (all of it
// when it holds fewer).
size_t prefix_bytes(std::string_view utf8, long n);

}  // namespace rec::tool
