#pragma once
// The record files of a template as rectool finds them: rectool never creates a
// record file it was merely asked to read.
#include <string>

#include "record/catalogue.hpp"
#include "record/record.hpp"
#include "storage/file_system.hpp"
#include "storage/record_reader.hpp"

namespace rec::tool {

// The record file's name as found in the current directory, spelled as it
// is there (or as the entry program spells it, when there is none).
std::string record_file_of(FileSystem& files, const Template& t);

bool exists(FileSystem& files, const std::string& name);

// The line that reports a trailing piece, or "" when there is none.
std::string trailing_piece_notice(const RecordReader& source);

// A record file that is not there is reported as such rather than created:
// only import writes.
void require_record_file(FileSystem& files, const Template& t);

}  // namespace rec::tool

