#pragma once
// An export's output is written over whatever the path names: it must never
// be one of the data directory's own files, under any name or link.
#include <string>

#include "storage/file_system.hpp"

namespace rec::tool {

// Refuses (permission denied) an output that is the same file (device and
// inode, links followed) as a record, deleted-records, counter,
// template.idx or lock file of the current directory, or a new name there
// that every program would take for one of them (the same but for case).
void refuse_output_over_own_files(FileSystem& files, const std::string& out_path);

}  // namespace rec::tool
