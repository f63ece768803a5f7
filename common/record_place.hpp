#pragma once
// Where a record read earlier stands now. Another program may have written
// the file since (an append, a delete of an earlier record, a sort, a file
// put in its place): the record is known by its bytes, not by its number.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "record.hpp"

namespace rec {

// The number it was read at while that still holds the same bytes; else the
// one record that holds them; nothing when none does, or when several do
// and none of them can be told to be this one. The file is any with
// count() and read_span(first, n), as the record file has.
template <typename File>
std::optional<long> where_record_is_now(const File& file, long read_at, const Record& as_read) {
  constexpr long kRecordsPerRead = 1024;
  const long count = file.count();
  const auto holds_it = [&](const std::vector<unsigned char>& bytes, size_t at) {
    return bytes.size() >= at + kRecordSize && std::memcmp(bytes.data() + at, as_read.bytes.data(), kRecordSize) == 0;
  };
  if (read_at >= 1 && read_at <= count && holds_it(file.read_span(read_at, 1), 0)) return read_at;
  std::optional<long> found;
  for (long first = 1; first <= count; first += kRecordsPerRead) {
    const std::vector<unsigned char> bytes = file.read_span(first, std::min(kRecordsPerRead, count - first + 1));
    for (size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
      if (!holds_it(bytes, at)) continue;
      if (found) return std::nullopt;
      found = first + static_cast<long>(at / kRecordSize);
    }
  }
  return found;
}

}  // namespace rec
