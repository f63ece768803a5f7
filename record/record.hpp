#pragma once
// The 945-byte record: a 25-character keyword, then 23 fields of 40
// characters, blank-padded code page 437 text without terminators.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace rec {

inline constexpr int kRecordSize = 945;
// Record numbers are 16-bit: no program can reach a record past this one.
inline constexpr long kLargestRecordNumber = 32767;
inline constexpr int kKeywordWidth = 25;
inline constexpr int kFieldWidth = 40;
inline constexpr int kFieldCount = 23;
inline constexpr int kSlotCount = kFieldCount + 1;

// A slot read past the end of the file holds zero bytes; on screen they
// are blanks.
std::string zeros_as_blanks(std::string text);

struct Record {
  std::array<unsigned char, kRecordSize> bytes{};

  // Slot 0 is the keyword, slot k (1 to 23) field k; always full width.
  static int slot_offset(int slot) { return slot == 0 ? 0 : kKeywordWidth + kFieldWidth * (slot - 1); }
  static int slot_width(int slot) { return slot == 0 ? kKeywordWidth : kFieldWidth; }

  std::string slot(int s) const;
  std::string keyword() const { return slot(0); }
  std::string field(int k) const { return slot(k); }
  // Cut to the slot's width or padded on the right with blanks.
  void set_slot(int s, std::string_view text);

  // Builds a record from 24 texts: the keyword, then fields 1 to 23.
  static Record from_texts(const std::vector<std::string>& texts);
  static Record blank();
  bool operator==(const Record&) const = default;
};

}  // namespace rec
