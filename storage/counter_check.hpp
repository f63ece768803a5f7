#pragma once
// Whether a new record may be entered, decided from the counter file and the
// record file's length. Where it goes is chosen at the save (record_append).
#include <string>

namespace rec {

struct CounterCheck {
  bool beyond_end = false;  // the counter names records the file does not hold
};

// A counter up to the record count is accepted: one that lags behind the
// file (a save that failed before the counter was written, a counter
// restored from an old copy) does no harm, as the new record goes after the
// records present.
CounterCheck check_counter(float counter, long record_count);

// The counter's value as a person reads it: 7, 7.5, 1e+10.
std::string counter_value_text(float counter);

// The line for standard error when the counter is beyond the end.
std::string beyond_end_message(const std::string& counter_file, float counter, long record_count,
                               const std::string& record_file);

}  // namespace rec
