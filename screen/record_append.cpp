#include "screen/record_append.hpp"

#include "record/error.hpp"
#include "screen/lock_notice.hpp"
#include "storage/counter_file.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"
#include "storage/record_file.hpp"

namespace rec {

void refuse_a_full_file(const RecordFile& records) {
  if (records.count() >= kLargestRecordNumber)
    fail(code::overflow, records.name() + " already holds record " + std::to_string(kLargestRecordNumber) +
                             ", the last a record number reaches");
}

long save_new_record(Console& console, const std::string& record_file, const std::string& counter_file,
                     const Record& record) {
  const DataLock lock = take_data_lock(console);
  // Opened afresh: a file replaced since the form opened is the one written.
  RecordFile records(console.files, record_file);
  refuse_a_full_file(records);
  // A counter that cannot be written is found before the record is.
  require_file_or_absent(console.files, resolve_name(console.files, counter_file));
  const long number = records.count() + 1;
  records.write(number, record);
  records.sync();
  records.close();
  write_counter(console.files, counter_file, number);
  return number;
}

}  // namespace rec
