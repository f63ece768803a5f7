/*
 * Keeps one record file open for reading and writing and turns record numbers, counted from 1,
 * into byte offsets. The size is asked of the file again whenever it is needed, so records
 * appended by another program are counted. Using a closed file is a failure, while closing it
 * twice is not. look_at needs no open file: it goes by the name alone, and two looks are compared
 * to notice a change.
 */
#include "storage/record_file.hpp"

#include <fcntl.h>

#include <cerrno>

#include "record/error.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"
#include "storage/record_reader.hpp"

namespace rec {

RecordFile::RecordFile(FileSystem& files, const std::string& name)
    : files_(files), name_(resolve_name(files, name)) {
  fd_ = open_data_file(files_, name_, O_RDWR | O_CREAT);
  if (fd_ < 0) fail_errno(errno, "cannot open " + name_);
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) files_.close(fd_);
}

void RecordFile::close() {
  if (fd_ < 0) return;
  // The descriptor is forgotten before the close: if that fails, the destructor must not close the
  // same number again, which may by then belong to another file.
  const int fd = fd_;
  fd_ = -1;
  if (files_.close(fd) < 0) fail_errno(errno, "cannot close " + name_);
}

long long RecordFile::size_in_bytes() const {
  if (fd_ < 0) fail(code::internal, name_ + " is not open");
  const off_t size = files_.size(fd_);
  if (size < 0) fail_errno(errno, "cannot read the size of " + name_);
  return static_cast<long long>(size);
}

Record RecordFile::read(long n) const {
  if (n < 1) fail(code::bad_record_number, "record number " + std::to_string(n) + " in " + name_);
  if (fd_ < 0) fail(code::internal, name_ + " is not open");
  Record record;  // zero-filled, so whatever the file lacks reads as zero bytes
  // Record 3 starts at byte 2 * 945 = 1890.
  const off_t at = static_cast<off_t>(n - 1) * kRecordSize;
  if (files_.pread(fd_, record.bytes.data(), record.bytes.size(), at) < 0) fail_errno(errno, "cannot read " + name_);
  return record;
}

std::vector<unsigned char> RecordFile::read_span(long first, long n) const {
  if (first < 1) fail(code::bad_record_number, "record number " + std::to_string(first) + " in " + name_);
  if (fd_ < 0) fail(code::internal, name_ + " is not open");
  // A zero or negative n asks for no bytes; cast as it is, a negative one would become a huge
  // size.
  std::vector<unsigned char> bytes(static_cast<size_t>(n > 0 ? n : 0) * kRecordSize);
  const off_t at = static_cast<off_t>(first - 1) * kRecordSize;
  // In a file of 2845 bytes, five records from number 2 ask for 4725 bytes at 945 and get 1900:
  // two records and a piece of 10 bytes.
  bytes.resize(RecordReader(files_, fd_, name_).read(bytes.data(), bytes.size(), at));
  return bytes;
}

void RecordFile::write(long n, const Record& record) {
  if (n < 1) fail(code::bad_record_number, "record number " + std::to_string(n) + " in " + name_);
  if (fd_ < 0) fail(code::internal, name_ + " is not open");
  const off_t at = static_cast<off_t>(n - 1) * kRecordSize;
  // Taken before the write, which may lengthen the file even when it fails.
  const long long before = size_in_bytes();
  if (files_.pwrite(fd_, record.bytes.data(), record.bytes.size(), at) < 0) {
    // Kept because the truncation below may overwrite errno.
    const int err = errno;
    // A write cut short (a size limit, a full disk) must not leave half a
    // record behind the last whole one.
    if (at + kRecordSize > before) files_.ftruncate(fd_, static_cast<off_t>(before));
    fail_errno(err, "cannot write " + name_);
  }
}

bool RecordFile::replaced() const {
  if (fd_ < 0) fail(code::internal, name_ + " is not open");
  struct stat open_file {}, named {};
  if (files_.status(fd_, open_file) < 0) fail_errno(errno, "cannot read the status of " + name_);
  if (files_.path_status(name_, named, true) < 0) {
    if (errno == ENOENT) return true;
    fail_errno(errno, "cannot read the status of " + name_);
  }
  // Both are compared, as an inode number is unique only within its device.
  return open_file.st_dev != named.st_dev || open_file.st_ino != named.st_ino;
}

void RecordFile::sync() {
  if (fd_ < 0) fail(code::internal, name_ + " is not open");
  if (files_.fsync(fd_) < 0) fail_errno(errno, "cannot write " + name_ + " to disk");
}

FileLook look_at(FileSystem& files, const std::string& name) {
  struct stat st {};
  try {
    if (files.path_status(resolve_name(files, name), st, true) < 0) return {};
  } catch (const Failure&) {
    return {};
  }
  return {st.st_dev, st.st_ino, st.st_size,
          static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace rec
