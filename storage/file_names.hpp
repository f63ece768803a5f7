#pragma once
#include <string>

#include "storage/file_system.hpp"

namespace rec {

// The programs spell the same file with different capitals, so a name is
// looked up without regard to ASCII case. Where several entries match, the
// bytewise smallest wins so that every program reaches the same file; where
// none does, the name is used as spelled (and so created with that spelling).
// A directory that cannot be read is a failure.
std::string resolve_name(FileSystem& files, const std::string& name);

bool same_name_ignoring_case(const std::string& a, const std::string& b);

// The directory part of a path ("." for a bare name) and the name in it.
std::string parent_of(const std::string& path);
std::string base_of(const std::string& path);

}  // namespace rec
