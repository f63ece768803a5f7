#pragma once
#include <optional>
#include <string>

#include "storage/file_system.hpp"

namespace rec {

struct RecordCount {
  std::optional<long> records;  // empty when the file is there but cannot be read
  int error = 0;                // and then the errno value that says why
};

// Whole records in the named record file (found without regard to case);
// a missing file holds none and is not created.
RecordCount count_records(FileSystem& files, const std::string& name);

}  // namespace rec
