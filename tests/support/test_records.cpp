/*
 * Builds the bytes of record files through the programs' own Record, so tests can write and
 * compare whole files.
 */
#include "test_records.hpp"

#include "record/record.hpp"

namespace rec::test {

std::string record_bytes(const std::string& keyword, const std::vector<std::string>& fields) {
  Record r = Record::blank();
  r.set_slot(0, keyword);
  // Slot 0 holds the keyword, so fields fill slots 1 to 23 and further ones are ignored.
  for (size_t k = 0; k < fields.size() && k < 23; ++k) r.set_slot(static_cast<int>(k + 1), fields[k]);
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
}

std::string numbered_records(int n, const std::string& word, const std::vector<std::string>& fields) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    const std::string number = std::to_string(i);
    // A new copy for each record, since filling it overwrites the {n} marks.
    std::vector<std::string> filled = fields;
    for (std::string& f : filled)
      for (size_t at = f.find("{n}"); at != std::string::npos; at = f.find("{n}", at + number.size()))
        f.replace(at, 3, number);
    out += record_bytes(word + " " + number, filled);
  }
  return out;
}

}  // namespace rec::test
