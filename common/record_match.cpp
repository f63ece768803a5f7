/*
 * Matches search text against the raw bytes of a record, with both sides folded by sort_upper. The
 * caller folds the text once with sort_folded; the two matchers fold only the record's bytes as
 * they go, so text passed to them unfolded can miss.
 */
#include "record_match.hpp"


#include "record.hpp"
#include "sort_key.hpp"

namespace rec {

std::string sort_folded(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(sort_upper(static_cast<unsigned char>(c)));
  return out;
}

bool keyword_begins_with(const unsigned char* record, std::string_view folded_prefix) {
  // A longer prefix would be compared with bytes beyond the keyword. An empty one matches any
  // record.
  if (folded_prefix.size() > static_cast<size_t>(kKeywordWidth)) return false;
  for (size_t i = 0; i < folded_prefix.size(); ++i)
    if (sort_upper(record[i]) != static_cast<unsigned char>(folded_prefix[i])) return false;
  return true;
}

bool record_holds(const unsigned char* record, std::string_view folded_text) {
  if (folded_text.empty()) return true;
  const size_t n = folded_text.size();
  const auto first = static_cast<unsigned char>(folded_text[0]);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const size_t width = static_cast<size_t>(Record::slot_width(slot));
    // A match has to lie within one slot: text running on into the next slot is not found.
    if (n > width) continue;
    const unsigned char* s = record + Record::slot_offset(slot);
    // Most positions fail on their first byte, so only those that pass it
    // are compared further.
    for (size_t at = 0; at + n <= width; ++at) {
      if (sort_upper(s[at]) != first) continue;
      size_t i = 1;
      while (i < n && sort_upper(s[at + i]) == static_cast<unsigned char>(folded_text[i])) ++i;
      if (i == n) return true;
    }
  }
  return false;
}

}  // namespace rec
