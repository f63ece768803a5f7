#pragma once
// A look at the data directory: each record file, its counter file,
// template.idx and any leftover scratch file; read only, unless asked to
// repair what a stopped write left (the caller then holds the lock).
#include "rectool/commands/streams.hpp"
#include "rectool/commands/text_sink.hpp"
#include "storage/file_system.hpp"

namespace rec::tool {

// One line per template whose record file exists, one for template.idx and
// one per leftover scratch file. With repair, the leftovers are removed and
// a counter above its records is set back to their count. Returns the
// number of problems found (and not repaired).
int check_directory(FileSystem& files, TextSink& out, bool repair = false);

// 1 when any problem is found. With repair, under the lock: leftover
// scratch files removed and a counter above its records set back.
int run_check(FileSystem& files, Streams streams, bool repair = false);

}  // namespace rec::tool
