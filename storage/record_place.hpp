#pragma once
// Where a record read earlier stands now. Another program may have written
// the file since (an append, a delete of an earlier record, a sort, a file
// put in its place): the record is known by its bytes, not by its number.
#include <optional>

#include "record/record.hpp"
#include "storage/record_reader.hpp"

namespace rec {

// The number it was read at while that still holds the same bytes; else the
// one record that holds them; nothing when none does, or when several do
// and none of them can be told to be this one.
std::optional<long> where_record_is_now(const RecordReader& file, long read_at, const Record& as_read);

}  // namespace rec
