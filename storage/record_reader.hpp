#pragma once
// The one way a record file (or a .del file, or a scratch file read back) is
// read without being written: every program that only reads records reads
// them here, so that a file cut short by another program while it is read
// is one failure, told in one way, wherever it happens.
//
// The size is taken once, when the reader is made: the records it reports
// are the ones that were there then. A read that comes back short of that
// size means the file shrank meanwhile; its stale or missing bytes are
// never passed off as records.
//
// Reading goes through pread. The one other way of reaching the same bytes
// is RecordMapping below, for the sort, which hands records to the kernel
// without reading them.
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/file_system.hpp"
#include "record/record.hpp"

namespace rec {

class ScratchFile;

// The failure for a file that became shorter while it was read.
[[noreturn]] void fail_shrank(const std::string& name);

class RecordReader {
 public:
  enum class Absent { fails, is_empty };
  // Opens name for reading. A missing file is "file not found", or an empty
  // file with Absent::is_empty; a directory is refused.
  explicit RecordReader(FileSystem& files, std::string name, Absent absent = Absent::fails);
  // Reads through a file the caller has open and keeps (the sort's record
  // file, the record file a screen holds): not closed here.
  RecordReader(FileSystem& files, int fd, std::string name);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  const std::string& name() const { return name_; }
  // -1 for a file that was absent.
  int fd() const { return fd_; }
  long long size() const { return size_; }
  long count() const { return static_cast<long>(size_ / kRecordSize); }
  long trailing_bytes() const { return static_cast<long>(size_ % kRecordSize); }

  // n bytes from byte offset at; fewer only where the file ended when the
  // reader was made.
  size_t read(void* buffer, size_t n, long long at) const;
  // Records first to first + n - 1, counted from 0, all of which the file
  // held when the reader was made.
  void read_records(unsigned char* to, std::uint64_t first, std::uint64_t n) const;
  // Record n, counted from 1, which the file held.
  Record record(long n) const;
  // Bytes from..to of the file, to the scratch file at `at`, copied inside
  // the kernel where it can.
  void copy(ScratchFile& scratch, off_t from, off_t to, off_t at) const;
  // Whether the file is shorter now than when the reader was made: asked
  // when a write from a mapping of it failed.
  bool shrank() const;

  // visit(number, bytes) for each whole record, numbered from 1, in file
  // order, read a batch at a time.
  template <typename Visit>
  void for_each_record(Visit&& visit) const;

 private:
  FileSystem& files_;
  std::string name_;
  int fd_ = -1;
  bool owned_ = false;
  long long size_ = 0;
  friend class RecordMapping;
};

// The reader's whole records as memory: the page cache of the file itself,
// counted as the process's file pages, not as memory it allocated. A file
// cut short under the mapping leaves pages that no longer exist: the kernel
// reading them for pwritev fails the write (EFAULT), and the one read in
// user space, heads(), is guarded, so that no SIGBUS can end the program.
class RecordMapping {
 public:
  // Nothing is mapped for a reader without whole records.
  explicit RecordMapping(const RecordReader& reader);
  // Gives the mapping back quietly where release() did not.
  ~RecordMapping();
  RecordMapping(const RecordMapping&) = delete;
  RecordMapping& operator=(const RecordMapping&) = delete;

  const RecordReader& reader() const { return reader_; }
  std::uint64_t count() const { return count_; }
  // Where record n (from 0) is: an address to write from, not to read.
  const unsigned char* record(std::uint64_t n) const { return at_ + n * kRecordSize; }
  // The first n bytes of every record, one after another, into to: without
  // a copy of the rest, which is what makes the keys cheap to have.
  void heads(unsigned char* to, size_t n) const;
  // Gives the mapping back, or throws.
  void release();

 private:
  size_t bytes() const { return static_cast<size_t>(count_ * kRecordSize); }

  const RecordReader& reader_;
  FileSystem& files_;
  std::uint64_t count_;
  unsigned char* at_ = nullptr;
};

template <typename Visit>
void RecordReader::for_each_record(Visit&& visit) const {
  constexpr long kBatch = 1024;
  const long total = count();
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min(kBatch, total)) * kRecordSize);
  for (long first = 0; first < total; first += kBatch) {
    const long n = std::min(kBatch, total - first);
    read_records(buffer.data(), static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(n));
    for (long i = 0; i < n; ++i) visit(first + i + 1, buffer.data() + static_cast<size_t>(i) * kRecordSize);
  }
}

}  // namespace rec
