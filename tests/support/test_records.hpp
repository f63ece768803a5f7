#pragma once
// Record file images for tests: one record, or a run of numbered ones.
#include <string>
#include <vector>

namespace rec::test {

// One record whose keyword and first fields are given, the rest blank.
std::string record_bytes(const std::string& keyword, const std::vector<std::string>& fields = {});

// Records 1 to n: keyword "<word> i", and the fields given with each "{n}"
// in them read as i, so numbered_records(2, "Key", {"first of {n}"}) holds
// "Key 1" with "first of 1" and "Key 2" with "first of 2".
std::string numbered_records(int n, const std::string& word = "Key", const std::vector<std::string>& fields = {});

}  // namespace rec::test
