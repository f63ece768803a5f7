#include "storage/counter_check.hpp"

#include <cstdint>

#include "record/error.hpp"
#include "record/number_text.hpp"
#include "record/record.hpp"

namespace rec {
namespace {

std::string records_of(long n, const std::string& file) {
  return std::to_string(n) + (n == 1 ? " record of " : " records of ") + file;
}

}  // namespace

CounterFit counter_fit(float counter, long record_count) {
  const float limit = static_cast<float>(static_cast<std::int32_t>(record_count) + 1);
  if (!(counter + 1.0f <= limit)) return CounterFit::above;
  return counter + 1.0f < limit ? CounterFit::lags : CounterFit::fits;
}

std::string counter_text(const std::string& counter_file, float counter, long record_count,
                         const std::string& record_file) {
  const std::string holds = counter_file + " holds " + plain_number(counter);
  switch (counter_fit(counter, record_count)) {
    case CounterFit::above: return holds + ", above the " + records_of(record_count, record_file);
    case CounterFit::lags: return holds + ", below the " + records_of(record_count, record_file);
    case CounterFit::fits: break;
  }
  return holds;
}

std::string counter_left_above(const std::string& counter_file, float counter, long record_count,
                               const std::string& record_file) {
  return counter_text(counter_file, counter, record_count, record_file) +
         ": the entry program will not start until rectool check --repair sets it back to " + std::to_string(record_count);
}

std::string past_largest_text(const std::string& record_file, long count, long added) {
  if (count + added <= kLargestRecordNumber) return "";
  return std::to_string(added) + (added == 1 ? " record" : " records") + " behind the " +
         records_of(count, record_file) + " would pass record " + std::to_string(kLargestRecordNumber) +
         ", the last a record number reaches";
}

void refuse_past_largest(const std::string& record_file, long count, long added) {
  if (const std::string why = past_largest_text(record_file, count, added); !why.empty()) fail(code::overflow, why);
}

}  // namespace rec
