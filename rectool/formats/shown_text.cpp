/*
 * Trims one slot of a record from its end, then converts the rest byte by byte.
 */
#include "rectool/formats/shown_text.hpp"

#include "rectool/formats/cp437_text.hpp"
#include "record/record.hpp"

namespace rec::tool {

std::string shown_text(const unsigned char* record, int slot) {
  const unsigned char* p = record + Record::slot_offset(slot);
  // Falls to 0 for a slot of only blanks and zeros, giving an empty string.
  int n = Record::slot_width(slot);
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
  std::string out;
  for (int i = 0; i < n; ++i) out.append(p[i] == 0 ? std::string_view(" ") : utf8_of(p[i]));
  return out;
}

}  // namespace rec::tool
