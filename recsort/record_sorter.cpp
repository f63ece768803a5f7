#include "record_sorter.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "error.hpp"
#include "file_names.hpp"
#include "record.hpp"
#include "sort_key.hpp"

namespace rec {
namespace {

struct Entry {
  SortKey key;
  std::uint32_t number;  // from 0, in the record file as it was
};

constexpr std::uint64_t kRecordBytes = kRecordSize;

// The record file must not change under the sort: a short read is a failure.
void read_exactly(FileSystem& files, int fd, unsigned char* to, std::uint64_t n, std::uint64_t at,
                  const std::string& name) {
  const ssize_t got = files.pread(fd, to, n, static_cast<off_t>(at));
  if (got < 0) fail_errno(errno, "cannot read " + name);
  if (static_cast<std::uint64_t>(got) != n) fail(code::input_past_end, name + " ended while it was being sorted");
}

void write_exactly(FileSystem& files, int fd, const unsigned char* from, std::uint64_t n, std::uint64_t at,
                   const std::string& name) {
  const ssize_t put = files.pwrite(fd, from, n, static_cast<off_t>(at));
  if (put < 0) fail_errno(errno, "cannot write " + name);
  if (static_cast<std::uint64_t>(put) != n) fail(code::disk_full, "cannot write all of " + name);
}

}  // namespace

RecordSorter::RecordSorter(FileSystem& files, const std::string& record_file_name, std::size_t batch_records)
    : files_(files), batch_records_(std::max<std::size_t>(batch_records, 1)) {
  record_name_ = resolve_name(files_, record_file_name);
  source_ = open_file(record_name_, O_RDWR | O_CREAT);
  try {
    scratch_name_ = resolve_name(files_, kScratchFileName);
    scratch_ = open_file(scratch_name_, O_RDWR | O_CREAT | O_TRUNC);
  } catch (...) {
    files_.close(source_);
    throw;
  }
}

RecordSorter::~RecordSorter() {
  if (scratch_ >= 0) files_.close(scratch_);
  if (source_ >= 0) files_.close(source_);
}

int RecordSorter::open_file(const std::string& name, int flags) {
  const int fd = files_.open(name, flags, 0666);
  if (fd < 0) fail_errno(errno, "cannot open " + name);
  return fd;
}

void RecordSorter::close_file(int& fd, const std::string& name) {
  const int f = fd;
  fd = -1;
  if (files_.close(f) < 0) fail_errno(errno, "cannot close " + name);
}

void RecordSorter::sync_directory() {
  // The rename itself must reach the disk, or a crash could bring back the
  // old name's contents after the menu has been told the sort is done.
  const int dir = files_.open(".", O_RDONLY | O_DIRECTORY, 0);
  if (dir < 0) fail_errno(errno, "cannot open the current directory");
  const int synced = files_.fsync(dir);
  const int err = errno;
  files_.close(dir);
  // Some file systems cannot sync a directory and say so; there is nothing
  // more to be done there.
  if (synced < 0 && err != EINVAL) fail_errno(err, "cannot write the current directory to disk");
}

void RecordSorter::sort() {
  if (source_ < 0 || scratch_ < 0) fail(code::internal, "the sort has already run");
  const off_t size = files_.size(source_);
  if (size < 0) fail_errno(errno, "cannot read the size of " + record_name_);
  const std::uint64_t count = static_cast<std::uint64_t>(size) / kRecordBytes;
  if (count > UINT32_MAX) fail(code::out_of_memory, record_name_ + " holds too many records to sort");

  std::vector<Entry> entries(count);
  const std::uint64_t batch = std::min<std::uint64_t>(batch_records_, count);
  std::vector<unsigned char> buffer(batch * kRecordBytes);

  // The keys, reading the file front to back a batch at a time.
  for (std::uint64_t first = 0; first < count; first += batch) {
    const std::uint64_t n = std::min(batch, count - first);
    read_exactly(files_, source_, buffer.data(), n * kRecordBytes, first * kRecordBytes, record_name_);
    for (std::uint64_t i = 0; i < n; ++i)
      entries[first + i] = {sort_key_of(buffer.data() + i * kRecordBytes), static_cast<std::uint32_t>(first + i)};
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return key_less(a.key, b.key); });

  // The records in sorted order, a batch of the output at a time. Within a
  // batch they are read in file order, and records that stay neighbours
  // (all of them, in an already sorted file) in one read.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> wanted;  // record number, place in the batch
  wanted.reserve(batch);
  for (std::uint64_t first = 0; first < count; first += batch) {
    const std::uint64_t n = std::min(batch, count - first);
    wanted.clear();
    for (std::uint64_t i = 0; i < n; ++i) wanted.emplace_back(entries[first + i].number, static_cast<std::uint32_t>(i));
    std::sort(wanted.begin(), wanted.end());
    for (std::size_t i = 0; i < wanted.size();) {
      std::size_t j = i + 1;
      while (j < wanted.size() && wanted[j].first == wanted[j - 1].first + 1 && wanted[j].second == wanted[j - 1].second + 1)
        ++j;
      read_exactly(files_, source_, buffer.data() + wanted[i].second * kRecordBytes, (j - i) * kRecordBytes,
                   wanted[i].first * kRecordBytes, record_name_);
      i = j;
    }
    write_exactly(files_, scratch_, buffer.data(), n * kRecordBytes, first * kRecordBytes, scratch_name_);
  }

  // Only records that are on the disk may replace the old ones.
  if (files_.fsync(scratch_) < 0) fail_errno(errno, "cannot write " + scratch_name_ + " to disk");
  close_file(scratch_, scratch_name_);
  close_file(source_, record_name_);
  if (files_.rename(scratch_name_, record_name_) < 0)
    fail_errno(errno, "cannot rename " + scratch_name_ + " to " + record_name_);
  sync_directory();
}

}  // namespace rec
