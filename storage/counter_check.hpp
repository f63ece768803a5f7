#pragma once
// The one rule for record numbers and the counter file, and the one way of
// telling them, for every program that adds, moves back, imports or checks
// records: the entry program, delete, undelete, import and check.
//
// The counter holds the number of the last record the entry program wrote.
// It may lag behind the record file (a counter restored from an old copy)
// but must never be left below it by our own writes, which therefore raise
// it before records are added and lower it after they are taken away: a
// failure in between leaves it above the record count, where the entry
// program refuses to start rather than write over a record, and where
// rectool check --repair sets it back.
#include <string>

namespace rec {

enum class CounterFit { fits, lags, above };

// Compared as the entry program holds the counter: in single precision,
// against the record number just past the last whole record.
CounterFit counter_fit(float counter, long record_count);

// "QKvend.idx holds 9, above the 7 records of QKvend.dat" (or "below the",
// or "QKvend.idx holds 7" where it fits).
std::string counter_text(const std::string& counter_file, float counter, long record_count,
                         const std::string& record_file);

// The same for a counter a failure left above the records, with the mend.
std::string counter_left_above(const std::string& counter_file, float counter, long record_count,
                               const std::string& record_file);

// Why added more records cannot follow the count of record_file without
// passing the largest record number, or "" when they can.
std::string past_largest_text(const std::string& record_file, long count, long added);
// Throws that as an overflow.
void refuse_past_largest(const std::string& record_file, long count, long added);

}  // namespace rec
