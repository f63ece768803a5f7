#pragma once
#include <optional>
#include <string>

#include "file_system.hpp"

namespace rec {

// Whole records in the named record file (found without regard to case);
// a missing file holds none and is not created. Empty when the file is
// there but cannot be read, with errno
// telling why.
std::optional<long> count_records(FileSystem& files, const std::string& name);

}  // namespace rec
