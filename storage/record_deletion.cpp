#include "storage/record_deletion.hpp"

#include <fcntl.h>

#include <cerrno>

#include "storage/counter_file.hpp"
#include "record/error.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"
#include "storage/number_file.hpp"
#include "storage/record_place.hpp"
#include "storage/record_reader.hpp"
#include "storage/scratch_file.hpp"

namespace rec {
namespace {

constexpr off_t kRecord = kRecordSize;

// A whole file replaced by what `fill` writes to its scratch file; renamed
// tells, after a failure, whether the rename had been made.
template <typename Fill>
void replace_file(FileSystem& files, const std::string& name, bool& renamed, Fill&& fill) {
  renamed = false;
  ScratchFile scratch(files, name, scratch_name(name));
  fill(scratch);
  try {
    scratch.commit();
  } catch (...) {
    renamed = scratch.committed();
    throw;
  }
  renamed = true;
}

// Undoing an append whose next step failed. A failure here leaves the
// record in both files, never in neither.
void take_back_append(FileSystem& files, const std::string& name, off_t before) noexcept {
  int fd = -1;
  try {
    fd = open_data_file(files, name, O_RDWR);
  } catch (const Failure&) {  // swapped for something else meanwhile: nothing of ours to undo
  }
  if (fd < 0) return;
  if (files.ftruncate(fd, before) == 0) files.fsync(fd);
  files.close(fd);
}

// The record appended to the deleted-records file as its next whole record,
// on the disk before this returns. Returns the file's size before, for
// undoing.
off_t append_deleted(FileSystem& files, const std::string& name, const Record& record) {
  const int fd = open_data_file(files, name, O_RDWR | O_CREAT);
  if (fd < 0) fail_errno(errno, "cannot open " + name);
  const off_t before = files.size(fd);
  int err = before < 0 ? errno : 0;
  if (!err) {
    const ssize_t put = files.pwrite(fd, record.bytes.data(), record.bytes.size(), before / kRecord * kRecord);
    if (put < 0) err = errno;
    else if (put != kRecord) err = ENOSPC;
    else if (files.fsync(fd) < 0) err = errno;
    if (err) files.ftruncate(fd, before);
  }
  if (files.close(fd) < 0 && !err) {
    err = errno;
    take_back_append(files, name, before);
  }
  if (err) fail_errno(err, "cannot write " + name);
  return before;
}

// The counter's number; nothing for a missing counter file or one whose
// first item is no number, as neither counts records.
std::optional<double> counter_value(FileSystem& files, const std::string& name) {
  struct stat st {};
  if (files.path_status(name, st, true) < 0) {
    if (errno == ENOENT) return std::nullopt;
    fail_errno(errno, "cannot read " + name);
  }
  return parse_first_number(read_text_file(files, name)).value;
}

}  // namespace

std::string deleted_records_name(const std::string& record_file) {
  const size_t n = record_file.size();
  if (n >= 4 && same_name_ignoring_case(record_file.substr(n - 4), ".dat")) return record_file.substr(0, n - 4) + ".del";
  return record_file + ".del";
}

Deletion delete_record(FileSystem& files, const std::string& record_file, const std::string& counter_file, long n,
                       const Record* shown) {
  const std::string records_name = resolve_name(files, record_file);
  const RecordReader records(files, records_name);
  if (shown) {
    const std::optional<long> now = where_record_is_now(records, n, *shown);
    if (!now) return Deletion::changed;
    n = *now;
  }
  if (n < 1 || n > records.count()) return Deletion::past_the_end;
  const Record record = records.record(n);

  // First into the .del file, then out of the record file: between the two
  // the record is in both, which the undo of the first step resolves.
  const std::string deleted_name = resolve_name(files, deleted_records_name(record_file));
  const std::string counter_name = resolve_name(files, counter_file);
  // Refused before the first step, not found half-way.
  require_file_or_absent(files, deleted_name);
  require_file_or_absent(files, counter_name);
  const off_t deleted_before = append_deleted(files, deleted_name, record);
  bool renamed = false;
  try {
    replace_file(files, records_name, renamed, [&](ScratchFile& scratch) {
      const off_t cut = static_cast<off_t>(n - 1) * kRecord;
      records.copy(scratch, 0, cut, 0);
      records.copy(scratch, cut + kRecord, records.size(), cut);  // a trailing piece goes along
    });
  } catch (...) {
    if (!renamed) take_back_append(files, deleted_name, deleted_before);
    throw;
  }

  if (const auto counter = counter_value(files, counter_name); counter && *counter >= static_cast<double>(n))
    write_counter(files, counter_name, static_cast<long>(*counter) - 1);
  return Deletion::done;
}

std::optional<long> undelete_record(FileSystem& files, const std::string& record_file, const std::string& counter_file,
                                    long n) {
  const std::string deleted_name = resolve_name(files, deleted_records_name(record_file));
  const RecordReader deleted(files, deleted_name, RecordReader::Absent::is_empty);
  if (n < 1 || n > deleted.count()) return std::nullopt;
  const Record record = deleted.record(n);

  // First onto the end of the record file (where a trailing piece is
  // written over, as an added record would be), then out of the .del file.
  const std::string records_name = resolve_name(files, record_file);
  const RecordReader records(files, records_name, RecordReader::Absent::is_empty);
  require_file_or_absent(files, resolve_name(files, counter_file));
  // Past the last record number no screen reaches the record and recadd
  // adds none after it, so it stays deleted, as an import is refused.
  if (records.count() >= kLargestRecordNumber)
    fail(code::overflow, records_name + " already holds record " + std::to_string(kLargestRecordNumber) +
                             ", the last a record number reaches; nothing was changed");
  const off_t whole = records.count() * kRecord;
  // Undoing the first step, from the old file still open, should the rest
  // fail; a failure here leaves the record in both files, never in neither.
  const auto put_back_records = [&] {
    try {
      bool renamed = false;
      replace_file(files, records_name, renamed,
                   [&](ScratchFile& scratch) { records.copy(scratch, 0, records.size(), 0); });
    } catch (...) {
    }
  };
  bool renamed = false;
  try {
    replace_file(files, records_name, renamed, [&](ScratchFile& scratch) {
      records.copy(scratch, 0, whole, 0);
      scratch.write(record.bytes.data(), record.bytes.size(), whole);
    });
  } catch (...) {
    if (renamed) put_back_records();  // only the directory's sync failed
    throw;
  }
  try {
    replace_file(files, deleted_name, renamed, [&](ScratchFile& scratch) {
      const off_t cut = static_cast<off_t>(n - 1) * kRecord;
      deleted.copy(scratch, 0, cut, 0);
      deleted.copy(scratch, cut + kRecord, deleted.size(), cut);
    });
  } catch (...) {
    if (!renamed) put_back_records();
    throw;
  }

  const long count = records.count() + 1;
  write_counter(files, counter_file, count);
  return count;
}

}  // namespace rec
