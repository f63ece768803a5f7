#include "screen/record_append.hpp"

#include "record/error.hpp"
#include "screen/lock_notice.hpp"
#include "storage/counter_file.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"
#include "storage/record_file.hpp"
#include "storage/counter_check.hpp"
#include "storage/data_lock.hpp"
#include "storage/done_but.hpp"

namespace rec {

void refuse_a_full_file(const RecordFile& records) {
  refuse_past_largest(records.name(), records.count(), 1);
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
  // The counter first: a failure after it leaves the counter above the
  // records (the entry program then refuses to start), never below them
  // (where it would write over one).
  AfterCommit after;
  CounterRaise counter(console.files, counter_file, number, after);
  try {
    records.write(number, record);
  } catch (const Failure& f) {
    if (counter.take_back()) throw;
    throw Failure(f.code(), std::string(f.what()) + "; " +
                                counter_left_above(counter.name(), static_cast<float>(number), number - 1, records.name()));
  }
  const std::string saved = "record " + std::to_string(number) + " was written to " + records.name();
  try {
    records.sync();
  } catch (...) {
    // Written, but perhaps not kept: only the disk knows.
    after.failed(std::current_exception());
    after.report(saved, "RECORD " + std::to_string(number) + " MAY NOT HAVE BEEN SAVED");
  }
  after.step([&] { records.close(); });
  after.report(saved, "RECORD " + std::to_string(number) + " WAS SAVED ALL THE SAME");
  return number;
}

}  // namespace rec
