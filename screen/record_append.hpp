#pragma once
// Saving a new record, from the entry form or from an edit whose record
// another program changed meanwhile. Another program may have written the
// record file since the form was opened or the record read (a second form,
// an import, a sort), so the record number is chosen at the save, under
// the data directory's lock: the one after the records the file holds
// then. The record reaches the disk first, the counter file second, so a
// failure between the two leaves a record the counter does not yet name,
// never a counter that names a record that is not there.
#include <string>

#include "record/record.hpp"
#include "screen/console.hpp"
#include "storage/record_file.hpp"

namespace rec {

// A file already holding the largest record number takes no more: an
// overflow. Checked when the form opens, so that nobody types in vain, and
// again at the save.
void refuse_a_full_file(const RecordFile& records);

// Returns the number the record was saved as; a full file is refused and
// nothing is written.
long save_new_record(Console& console, const std::string& record_file, const std::string& counter_file,
                     const Record& record);

}  // namespace rec
