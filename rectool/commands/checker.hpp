#pragma once
// A read-only look at the data directory: each record file, its counter
// file and template.idx.
#include "storage/file_system.hpp"
#include "rectool/commands/text_sink.hpp"

namespace rec::tool {

// One line per template whose record file exists, and one for
// template.idx. Returns the number of problems found.
int check_directory(FileSystem& files, TextSink& out);

}  // namespace rec::tool
