#pragma once
// A read-only look at the data directory: each record file, its counter
// file and template.idx.
#include "rectool/commands/streams.hpp"
#include "rectool/commands/text_sink.hpp"
#include "storage/file_system.hpp"

namespace rec::tool {

// One line per template whose record file exists, and one for
// template.idx. Returns the number of problems found.
int check_directory(FileSystem& files, TextSink& out);

// 1 when any problem is found.
int run_check(FileSystem& files, Streams streams);

}  // namespace rec::tool
