/*
 * Reads and writes the slots of a fixed-size record in place; slot numbers must be 0 to 23.
 */
#include "record/record.hpp"

#include <algorithm>
#include <cstring>

namespace rec {

std::string zeros_as_blanks(std::string text) {
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

std::string Record::slot(int s) const {
  const auto* begin = reinterpret_cast<const char*>(bytes.data()) + slot_offset(s);
  return std::string(begin, static_cast<size_t>(slot_width(s)));
}

void Record::set_slot(int s, std::string_view text) {
  const size_t width = static_cast<size_t>(slot_width(s));
  unsigned char* begin = bytes.data() + slot_offset(s);
  // For the 25-byte keyword, 30 bytes are cut to 25, while 10 bytes are followed by 15 blanks that
  // overwrite old content.
  const size_t n = std::min(width, text.size());
  std::memcpy(begin, text.data(), n);
  std::memset(begin + n, ' ', width - n);
}

Record Record::from_texts(const std::vector<std::string>& texts) {
  Record r = blank();
  // Slots without a text stay blank; texts past the 24th are ignored.
  for (int s = 0; s < kSlotCount && s < static_cast<int>(texts.size()); ++s) r.set_slot(s, texts[static_cast<size_t>(s)]);
  return r;
}

Record Record::blank() {
  Record r;
  r.bytes.fill(' ');
  return r;
}

}  // namespace rec
