#pragma once
// An output the user names (export -o, the printer file) is written over or
// appended to, whatever the path names: it must never be one of the data
// directory's own files, under any name or link, nor a program the
// directory starts.
#include <array>
#include <string>

#include "storage/file_system.hpp"

namespace rec {

// The programs the data directory holds links to, each started as ./name.
inline constexpr std::array<const char*, 4> kProgramNames{"master", "recview", "recadd", "recsort"};

// Refuses (permission denied) an output that is the same file (device and
// inode, links followed) as a record, deleted-records, counter,
// template.idx, lock or scratch file of the current directory or one of
// its programs, or a name there that the programs would take for one of
// them (the same but for case).
void refuse_output_over_own_files(FileSystem& files, const std::string& out_path);

// Whether the path's directory, every link followed, is /dev or below it:
// nothing is made there, however the path is spelt (/./dev/name); a name
// missing there is a device that is not there.
bool under_dev(FileSystem& files, const std::string& path);

}  // namespace rec
