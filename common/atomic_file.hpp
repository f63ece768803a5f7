#pragma once
#include <string>
#include <string_view>

#include "file_system.hpp"

namespace rec {

// Replaces (or creates) the file so that a reader sees the old bytes or
// the new ones, never a part: a scratch file beside it is written, synced
// and renamed over it. A failure leaves the old file and no scratch file.
void write_file_atomically(FileSystem& files, const std::string& name, std::string_view bytes);

}  // namespace rec
