#pragma once
// Saving a new record. Another program may have written the record file
// since the form was opened (a second form, an import, a sort), so the
// record number is chosen at the save, under the data directory's lock:
// the one after the records the file holds then. The record reaches the
// disk first, the counter file second, so a failure between the two leaves
// a record the counter does not yet name, never a counter that names a
// record that is not there.
#include <string>

#include "console.hpp"
#include "record.hpp"

namespace rec {

// Returns the number the record was saved as. A file already holding the
// largest record number is an overflow, and nothing is written.
long save_new_record(Console& console, const std::string& record_file, const std::string& counter_file,
                     const Record& record);

}  // namespace rec
