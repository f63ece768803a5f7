/*
 * Writes one record at the number its caller chose, and syncs it before the counter file takes
 * that number.
 */
#include "entry_save.hpp"

#include "counter_file.hpp"

namespace rec {

void save_new_record(FileSystem& files, RecordFile& records, long record_number, const Record& record,
                     const std::string& counter_file) {
  records.write(record_number, record);
  records.sync();
  write_counter(files, counter_file, record_number);
}

}  // namespace rec
