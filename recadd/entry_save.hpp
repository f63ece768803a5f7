#pragma once
// Saving a new record: the record reaches the disk first, the counter file
// second, so a failure between the two leaves a record the counter does not
// yet name (the next start appends after it), never a counter that names a
// record that is not there.
#include <string>

#include "file_system.hpp"
#include "record.hpp"
#include "record_file.hpp"

namespace rec {

void save_new_record(FileSystem& files, RecordFile& records, long record_number, const Record& record,
                     const std::string& counter_file);

}  // namespace rec
