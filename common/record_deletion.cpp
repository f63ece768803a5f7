#include "record_deletion.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "counter_file.hpp"
#include "error.hpp"
#include "file_names.hpp"
#include "number_file.hpp"
#include "scratch_file.hpp"

namespace rec {
namespace {

using Bytes = std::vector<unsigned char>;
constexpr size_t kRecord = kRecordSize;

// A whole file; a missing one is empty unless it must exist.
Bytes read_whole(FileSystem& files, const std::string& name, bool must_exist) {
  const int fd = files.open(name, O_RDONLY, 0);
  if (fd < 0) {
    if (errno == ENOENT && !must_exist) return {};
    fail_errno(errno, "cannot open " + name);
  }
  const off_t size = files.size(fd);
  Bytes bytes(size > 0 ? static_cast<size_t>(size) : 0);
  const ssize_t got = size < 0 ? -1 : files.pread(fd, bytes.data(), bytes.size(), 0);
  const int err = errno;
  files.close(fd);
  if (got < 0) fail_errno(err, "cannot read " + name);
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

// The file replaced by the pieces, one after another.
void replace_file(FileSystem& files, const std::string& name, std::initializer_list<std::pair<const unsigned char*, size_t>> pieces,
                  bool& renamed) {
  renamed = false;
  ScratchFile scratch(files, name, scratch_name(name));
  off_t at = 0;
  for (const auto& [bytes, n] : pieces) {
    if (n) scratch.write(bytes, n, at);
    at += static_cast<off_t>(n);
  }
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
off_t append_deleted(FileSystem& files, const std::string& name, const unsigned char* record) {
  const int fd = files.open(name, O_RDWR | O_CREAT, 0666);
  if (fd < 0) fail_errno(errno, "cannot open " + name);
  const off_t before = files.size(fd);
  int err = before < 0 ? errno : 0;
  if (!err) {
    const off_t at = before / static_cast<off_t>(kRecord) * static_cast<off_t>(kRecord);
    const ssize_t put = files.pwrite(fd, record, kRecord, at);
    if (put < 0) err = errno;
    else if (put != static_cast<ssize_t>(kRecord)) err = ENOSPC;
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
  const Bytes records = read_whole(files, records_name, true);
  if (n < 1 || static_cast<size_t>(n) > records.size() / kRecord) return Deletion::past_the_end;
  const unsigned char* record = records.data() + static_cast<size_t>(n - 1) * kRecord;
  if (shown && std::memcmp(shown->bytes.data(), record, kRecord) != 0) return Deletion::changed;

  // First into the .del file, then out of the record file: between the two
  // the record is in both, which the undo of the first step resolves.
  const std::string deleted_name = resolve_name(files, deleted_records_name(record_file));
  const off_t deleted_before = append_deleted(files, deleted_name, record);
  bool renamed = false;
  try {
    const size_t cut = static_cast<size_t>(n - 1) * kRecord;
    replace_file(files, records_name, {{records.data(), cut}, {record + kRecord, records.size() - cut - kRecord}}, renamed);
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
  const Bytes deleted = read_whole(files, deleted_name, false);
  if (n < 1 || static_cast<size_t>(n) > deleted.size() / kRecord) return std::nullopt;
  const unsigned char* record = deleted.data() + static_cast<size_t>(n - 1) * kRecord;

  // First onto the end of the record file (where a trailing piece is
  // written over, as an added record would be), then out of the .del file.
  const std::string records_name = resolve_name(files, record_file);
  const Bytes records = read_whole(files, records_name, false);
  const size_t whole = records.size() / kRecord * kRecord;
  // Undoing the first step, should the rest fail; a failure here leaves
  // the record in both files, never in neither.
  const auto put_back_records = [&] {
    try {
      bool renamed = false;
      replace_file(files, records_name, {{records.data(), records.size()}}, renamed);
    } catch (...) {
    }
  };
  bool renamed = false;
  try {
    replace_file(files, records_name, {{records.data(), whole}, {record, kRecord}}, renamed);
  } catch (...) {
    if (renamed) put_back_records();  // only the directory's sync failed
    throw;
  }
  try {
    const size_t cut = static_cast<size_t>(n - 1) * kRecord;
    replace_file(files, deleted_name, {{deleted.data(), cut}, {record + kRecord, deleted.size() - cut - kRecord}}, renamed);
  } catch (...) {
    if (!renamed) put_back_records();
    throw;
  }

  const long count = static_cast<long>(whole / kRecord) + 1;
  write_counter(files, counter_file, count);
  return count;
}

}  // namespace rec
