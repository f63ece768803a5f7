#pragma once
// The deleted records of a template (its .del file), and the commands that
// move records between it and the record file.
#include <optional>

#include "record/catalogue.hpp"
#include "rectool/commands/streams.hpp"
#include "storage/file_system.hpp"

namespace rec::tool {

// The template's deleted records seen as a template of their own: the same
// captions, the .del file as its record file and no counter file, so that
// export, import and find work on them unchanged.
const Template& deleted_records_of(const Template& t);

// Lists the deleted records, "number  keyword" a line (none when there is
// no .del file).
int run_deleted(FileSystem& files, std::optional<int> template_number, Streams streams);
// Record n moved to the .del file, as the record view's delete moves it.
int run_delete(FileSystem& files, std::optional<int> template_number, long n, Streams streams);
// Deleted record n moved back to the end of the record file.
int run_undelete(FileSystem& files, std::optional<int> template_number, long n, Streams streams);

// The template chosen, or with deleted its deleted records.
const Template& records_of(FileSystem& files, std::optional<int> template_number, bool deleted);

}  // namespace rec::tool
