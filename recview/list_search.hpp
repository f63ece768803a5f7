#pragma once
// The keyword list's searches over the record file: each reads the file at
// most once, in large pieces, and stops at the first match.
#include <string_view>

#include "storage/record_file.hpp"

namespace rec {

// The records the list can reach: the file's whole records, but none past
// the largest record number the list can show.
long reachable_count(const RecordFile& file);

// The first record whose keyword begins with the prefix (sort-folded), or 0.
long first_with_prefix(const RecordFile& file, std::string_view folded_prefix);

enum class Direction { forward, backward };

struct FindResult {
  long record = 0;       // 0: no record holds the text
  bool wrapped = false;  // found only after going round past the end
};

// The next record after `from` (or before it, going backward) whose keyword
// or a field holds the text (sort-folded), going round the file once; the
// record `from` itself comes last.
FindResult find_holding(const RecordFile& file, std::string_view folded_text, long from, Direction direction);

}  // namespace rec
