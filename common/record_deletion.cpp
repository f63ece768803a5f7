#include "record_deletion.hpp"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "counter_file.hpp"
#include "error.hpp"
#include "file_names.hpp"
#include "number_file.hpp"
#include "record_place.hpp"
#include "scratch_file.hpp"

namespace rec {
namespace {

constexpr off_t kRecord = kRecordSize;

// A file open for reading, with its size when opened. The whole files are
// never read into memory: their bytes are copied inside the kernel.
class Source {
 public:
  // A missing file is empty unless it must exist.
  Source(FileSystem& files, const std::string& name, bool must_exist) : files_(files), name_(name) {
    fd_ = files_.open(name_, O_RDONLY, 0);
    if (fd_ < 0) {
      if (errno == ENOENT && !must_exist) return;
      fail_errno(errno, "cannot open " + name_);
    }
    size_ = files_.size(fd_);
    if (size_ < 0) {
      const int err = errno;
      files_.close(fd_);
      fail_errno(err, "cannot read the size of " + name_);
    }
  }
  ~Source() {
    if (fd_ >= 0) files_.close(fd_);  // only read from: its close changes nothing
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  off_t size() const { return size_; }
  long count() const { return static_cast<long>(size_ / kRecord); }
  Record record(long n) const {
    Record r;
    const ssize_t got = files_.pread(fd_, r.bytes.data(), r.bytes.size(), static_cast<off_t>(n - 1) * kRecord);
    if (got < 0) fail_errno(errno, "cannot read " + name_);
    if (got != kRecord) fail(code::input_past_end, name_ + " became shorter while it was read");
    return r;
  }
  // Records first to first + n - 1, cut short where the file ends.
  std::vector<unsigned char> read_span(long first, long n) const {
    std::vector<unsigned char> bytes(static_cast<size_t>(n) * kRecordSize);
    const ssize_t got = files_.pread(fd_, bytes.data(), bytes.size(), static_cast<off_t>(first - 1) * kRecord);
    if (got < 0) fail_errno(errno, "cannot read " + name_);
    bytes.resize(static_cast<size_t>(got));
    return bytes;
  }
  // Bytes from..to of the file, to the scratch file at `at`.
  void copy(ScratchFile& scratch, off_t from, off_t to, off_t at) const {
    if (to <= from) return;
    const auto n = static_cast<size_t>(to - from);
    const ssize_t put = files_.copy(fd_, from, scratch.fd(), at, n);
    if (put < 0) fail_errno(errno, "cannot copy " + name_ + " to " + scratch.name());
    if (static_cast<size_t>(put) != n) fail(code::input_past_end, name_ + " became shorter while it was copied");
  }

 private:
  FileSystem& files_;
  std::string name_;
  int fd_ = -1;
  off_t size_ = 0;
};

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
void take_back_append(FileSystem& files, const std::string& name, off_t before) {
  const int fd = files.open(name, O_RDWR, 0);
  if (fd < 0) return;
  if (files.ftruncate(fd, before) == 0) files.fsync(fd);
  files.close(fd);
}

// The record appended to the deleted-records file as its next whole record,
// on the disk before this returns. Returns the file's size before, for
// undoing.
off_t append_deleted(FileSystem& files, const std::string& name, const Record& record) {
  const int fd = files.open(name, O_RDWR | O_CREAT, 0666);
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
  const Source records(files, records_name, true);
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

  const std::string counter_name = resolve_name(files, counter_file);
  if (const auto counter = counter_value(files, counter_name); counter && *counter >= static_cast<double>(n))
    write_counter(files, counter_name, static_cast<long>(*counter) - 1);
  return Deletion::done;
}

std::optional<long> undelete_record(FileSystem& files, const std::string& record_file, const std::string& counter_file,
                                    long n) {
  const std::string deleted_name = resolve_name(files, deleted_records_name(record_file));
  const Source deleted(files, deleted_name, false);
  if (n < 1 || n > deleted.count()) return std::nullopt;
  const Record record = deleted.record(n);

  // First onto the end of the record file (where a trailing piece is
  // written over, as an added record would be), then out of the .del file.
  const std::string records_name = resolve_name(files, record_file);
  const Source records(files, records_name, false);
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
