#include "record/record_match.hpp"

#include <array>
#include <cstring>

#include "record/record.hpp"
#include "record/sort_key.hpp"

namespace rec {

std::string sort_folded(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(sort_upper(static_cast<unsigned char>(c)));
  return out;
}

bool keyword_begins_with(const unsigned char* record, std::string_view folded_prefix) {
  if (folded_prefix.size() > static_cast<size_t>(kKeywordWidth)) return false;
  for (size_t i = 0; i < folded_prefix.size(); ++i)
    if (sort_upper(record[i]) != static_cast<unsigned char>(folded_prefix[i])) return false;
  return true;
}

namespace {

// For each folded byte, the bytes that fold to it (a letter, its small
// letter and at most a few of the upper half of the code page).
struct FoldedFrom {
  std::array<unsigned char, 4> bytes{};
  int count = 0;
};

std::array<FoldedFrom, 256> make_folded_from() {
  std::array<FoldedFrom, 256> table{};
  for (int c = 0; c < 256; ++c) {
    FoldedFrom& f = table[sort_upper(static_cast<unsigned char>(c))];
    if (f.count < 4) f.bytes[static_cast<size_t>(f.count++)] = static_cast<unsigned char>(c);
  }
  return table;
}

const std::array<FoldedFrom, 256>& folded_from() {
  static const std::array<FoldedFrom, 256> table = make_folded_from();
  return table;
}

// Where the slot that holds the byte at offset `at` of a record ends.
size_t slot_end(size_t at) {
  if (at < static_cast<size_t>(kKeywordWidth)) return static_cast<size_t>(kKeywordWidth);
  const size_t field = (at - static_cast<size_t>(kKeywordWidth)) / static_cast<size_t>(kFieldWidth);
  return static_cast<size_t>(kKeywordWidth) + (field + 1) * static_cast<size_t>(kFieldWidth);
}

}  // namespace

bool slot_holds(std::string_view slot, std::string_view folded_text) {
  return sort_folded(slot).find(folded_text) != std::string::npos;
}

bool record_holds(const unsigned char* record, std::string_view folded_text) {
  if (folded_text.empty()) return true;
  const size_t n = folded_text.size();
  if (n > static_cast<size_t>(kFieldWidth)) return false;
  // Each byte that folds to the text's first one is looked for with
  // memchr, which is many times faster than folding every byte; only where
  // one is found is the rest compared.
  const FoldedFrom& first = folded_from()[static_cast<unsigned char>(folded_text[0])];
  const auto* end = record + kRecordSize;
  for (int i = 0; i < first.count; ++i) {
    for (const auto* p = record; p < end;) {
      const void* hit = std::memchr(p, first.bytes[static_cast<size_t>(i)], static_cast<size_t>(end - p));
      if (!hit) break;
      const auto* at = static_cast<const unsigned char*>(hit);
      const size_t offset = static_cast<size_t>(at - record);
      if (offset + n <= slot_end(offset)) {
        size_t k = 1;
        while (k < n && sort_upper(at[k]) == static_cast<unsigned char>(folded_text[k])) ++k;
        if (k == n) return true;
      }
      p = at + 1;
    }
  }
  return false;
}

}  // namespace rec
