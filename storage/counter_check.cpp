#include "storage/counter_check.hpp"

#include <charconv>
#include <cstdint>

namespace rec {

CounterCheck check_counter(float counter, long record_count) {
  // The comparison is made as the counter is held: in single precision,
  // the limit being the record number just past the last whole record.
  const float limit = static_cast<float>(static_cast<std::int32_t>(record_count) + 1);
  const float next = counter + 1.0f;
  return CounterCheck{!(next <= limit)};
}

std::string counter_value_text(float counter) {
  char value[32];
  const auto end = std::to_chars(value, value + sizeof value, counter).ptr;
  return std::string(value, end);
}

std::string beyond_end_message(const std::string& counter_file, float counter, long record_count,
                               const std::string& record_file) {
  return counter_file + " holds " + counter_value_text(counter) + ", but " + record_file + " has " +
         std::to_string(record_count) + (record_count == 1 ? " record" : " records") + "; no record was added";
}

}  // namespace rec
