/*
 * Finds a record by its bytes, first at its old number and only then by a pass over the whole
 * file.
 */
#include "storage/record_place.hpp"

#include <cstring>

namespace rec {

std::optional<long> where_record_is_now(const RecordReader& file, long read_at, const Record& as_read) {
  // The range is tested first, as record() throws outside it.
  if (read_at >= 1 && read_at <= file.count() && file.record(read_at) == as_read) return read_at;
  std::optional<long> found;
  bool several = false;
  file.for_each_record([&](long number, const unsigned char* bytes) {
    if (std::memcmp(bytes, as_read.bytes.data(), kRecordSize) != 0) return;
    // Becomes true at the second match and stays so.
    several = several || found.has_value();
    found = number;
  });
  if (several) return std::nullopt;
  return found;
}

}  // namespace rec
