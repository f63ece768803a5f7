/*
 * Searches a record file in blocks for the first record that passes a test, in either direction.
 * first_passing does the reading, and both public searches give it a range and a matching
 * function. find_holding splits the file at the starting record, so going round is just a second
 * range. Record numbers start at 1, which leaves 0 free to mean no match.
 */
#include "list_search.hpp"

#include <algorithm>
#include <vector>

#include "record/record.hpp"
#include "record/record_match.hpp"

namespace rec {
namespace {

constexpr long kRecordsPerRead = 1024;

// The first record of lowest to highest, taken in the direction given,
// that passes the test, or 0.
template <typename Test>
long first_passing(const RecordFile& file, long lowest, long highest, Direction direction, Test&& test) {
  const bool forward = direction == Direction::forward;
  lowest = std::max(lowest, 1L);
  for (long done = 0; done < highest - lowest + 1; done += kRecordsPerRead) {
    const long n = std::min(kRecordsPerRead, highest - lowest + 1 - done);
    // Going backward over 1 to 2500, the blocks are 1477 to 2500, 453 to 1476 and 1 to 452, each
    // scanned from its end.
    const long begin = forward ? lowest + done : highest - done - n + 1;
    const std::vector<unsigned char> bytes = file.read_span(begin, n);
    const long whole = static_cast<long>(bytes.size() / kRecordSize);
    for (long i = 0; i < n; ++i) {
      const long at = forward ? i : n - 1 - i;
      // After a short read the missing records are skipped, not taken as the end, because a
      // backward scan meets them first.
      if (at >= whole) continue;
      if (test(bytes.data() + static_cast<size_t>(at) * kRecordSize)) return begin + at;
    }
  }
  return 0;
}

}  // namespace

long reachable_count(const RecordFile& file) { return std::min(file.count(), kLargestRecordNumber); }

long first_with_prefix(const RecordFile& file, std::string_view folded_prefix) {
  return first_passing(file, 1, reachable_count(file), Direction::forward,
                       [&](const unsigned char* record) { return keyword_begins_with(record, folded_prefix); });
}

FindResult find_holding(const RecordFile& file, std::string_view folded_text, long from, Direction direction) {
  const long count = reachable_count(file);
  const auto holds = [&](const unsigned char* record) { return record_holds(record, folded_text); };
  // From record 5 of 8, forward tries 6 to 8 and then 1 to 5; backward tries 4 to 1 and then 8 to
  // 5. A failed search also comes back with wrapped set, so record has to be checked first.
  if (direction == Direction::forward) {
    if (const long r = first_passing(file, from + 1, count, direction, holds)) return {r, false};
    return {first_passing(file, 1, std::min(from, count), direction, holds), true};
  }
  if (const long r = first_passing(file, 1, std::min(from - 1, count), direction, holds)) return {r, false};
  return {first_passing(file, from, count, direction, holds), true};
}

}  // namespace rec
