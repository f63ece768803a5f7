#pragma once
// rectool sync: the records of a template with a vCard mapping and the
// cards of a vdir kept in step both ways.
#include <optional>
#include <string>

#include "rectool/commands/streams.hpp"
#include "storage/file_system.hpp"

namespace rec::tool {

// Under the data lock from the first read to the last write; with dry_run
// only the report, nothing changed and no lock taken. A settled conflict
// is kDoneButStatus: done, both versions kept, for the user to look at.
int run_sync(FileSystem& files, std::optional<int> template_number, const std::string& vdir, bool dry_run,
             Streams streams);

}  // namespace rec::tool
