#pragma once
#include <string>
#include <string_view>

#include "file_system.hpp"

namespace rec {

// Replaces (or creates) a small file so that a reader sees the old bytes or
// the new ones, never a part, and never an empty file: a scratch file beside
// it is written, synced and renamed over it, and the directory synced so the
// rename lasts. A failure before the rename leaves the old file and no
// scratch file. A scratch file left by a crash is simply written over.
void write_file_atomically(FileSystem& files, const std::string& name, std::string_view bytes);

// The scratch file write_file_atomically uses for a file of that name.
std::string scratch_name(const std::string& name);

}  // namespace rec
