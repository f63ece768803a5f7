/*
 * Derives slot names from a template's labels and reads slot numbers back from text.
 */
#include "rectool/formats/column_names.hpp"

#include <charconv>

#include "record/record.hpp"

namespace rec::tool {

std::string caption_of(const char* label) {
  std::string_view s(label);
  // Dots and blanks are cut at both ends but kept inside: ". . Tel. no. ." gives "Tel. no".
  const auto first = s.find_first_not_of(". ");
  if (first == std::string_view::npos) return "";
  const auto last = s.find_last_not_of(". ");
  return std::string(s.substr(first, last - first + 1));
}

std::string column_name(const Template& t, int slot) {
  if (slot == 0) return "keyword";
  // The keyword has no label, so field k's label is at index k - 1.
  std::string caption = caption_of(t.labels[static_cast<size_t>(slot - 1)]);
  return caption.empty() ? "field " + std::to_string(slot) : caption;
}

int slot_number(std::string_view name) {
  if (name == "keyword") return 0;
  int n = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
  // The whole name must be digits: 12a stops early, an empty name and an overflow set error, and
  // all give -1. 0 and 24 fail the range test below.
  if (error != std::errc() || end != name.data() + name.size()) return -1;
  return n >= 1 && n <= kFieldCount ? n : -1;
}

std::string slot_description(const Template& t, int slot) {
  if (slot == 0) return "keyword";
  std::string caption = caption_of(t.labels[static_cast<size_t>(slot - 1)]);
  std::string name = "field " + std::to_string(slot);
  // The number is kept beside the caption, so fields with the same caption can be told apart.
  return caption.empty() ? name : name + " (" + caption + ")";
}

}  // namespace rec::tool
