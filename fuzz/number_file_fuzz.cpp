// Any bytes as template.idx or a counter file: the readers never crash, and
// what they make of the text agrees with the first item's own reading.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/counter_file.hpp"
#include "record/error.hpp"
#include "fuzz_console.hpp"
#include "storage/number_file.hpp"

using namespace rec;
using rec::fuzz::broken;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The yardstick for the readers below: empty means nothing but white space, and a text with an
  // item that is no number has neither empty nor value set.
  const FirstNumber first = parse_first_number(text);
  if (first.empty && first.value) broken("an empty text with a number");
  if (first.empty && text.find_first_not_of(" \t\r\n\f\v") != std::string::npos) broken("a text with an item read as empty");

  fuzz::MemoryFiles files;
  // The same text under both names, so the template readers and the counter reader face the same
  // input.
  files.files["template.idx"] = text;
  files.files["QKvend.idx"] = text;

  try {
    const double n = read_number_file(files, "template.idx");
    // NaN is unequal to itself, so two NaN readings are let through as agreeing. A number read
    // where the first item gave none counts as a difference.
    if (!first.value || !(n == *first.value || (std::isnan(n) && std::isnan(*first.value)))) broken("two readings differ");
  } catch (const Failure& f) {
    if (f.code() != code::input_past_end && f.code() != code::type_mismatch) broken("an unexpected failure code");
    // Holds both ways: blank text must fail as input past end, and text with an item must not.
    if ((f.code() == code::input_past_end) != first.empty) broken("an empty file not reported as such");
  }

  try {
    const int whole = read_template_number_whole(files);
    if (whole < -32768 || whole > 32767) broken("a 16-bit reading out of range");
    // No match is a fine answer; only a template that is returned has to lie in the range.
    if (auto t = template_of(whole); t && (*t < 1 || *t > 13)) broken("a template outside 1 to 13");
  } catch (const Failure& f) {
    // Stricter than above: a type mismatch is not accepted here, so text such as "x" has to give
    // some number.
    if (f.code() != code::input_past_end) broken("the whole reading failed otherwise than by an empty file");
  }

  try {
    const float single = read_template_number_single(files);
    // A reading of 2.5 may match nothing, but matching it to 2 would stop the target, as 2.0 is
    // not 2.5.
    if (auto t = template_of(single); t && static_cast<float>(*t) != single) broken("an inexact template match");
  } catch (const Failure& f) {
    if (f.code() != code::input_past_end) broken("the single reading failed otherwise than by an empty file");
  }

  try {
    const float counter = read_counter(files, "QKvend.idx");
    // What recadd writes back must read as the same whole number.
    if (std::isfinite(counter) && std::fabs(counter) < 1e9f && counter == std::floor(counter)) {
      // The tests for finite, below 1e9 and whole make the cast to long exact. This overwrites the
      // fuzzed text, which no later step needs.
      files.files["QKvend.idx"] = counter_line(static_cast<long>(counter));
      if (read_counter(files, "QKvend.idx") != counter) broken("a counter line does not read back");
    }
  } catch (const Failure& f) {
    if (f.code() != code::input_past_end && f.code() != code::type_mismatch) broken("an unexpected counter failure");
  }
  return 0;
}
