#pragma once
#include <string>
#include <vector>

#include "storage/file_system.hpp"
#include "record/record.hpp"

namespace rec {

// What a look at a record file's name tells of a change without reading it:
// which file the name reaches, its size and the time of its last change.
// The screens that follow the directory look each second, as a
// notification from the kernel would miss what another machine writes in a
// network directory.
struct FileLook {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;  // -1: no file to be seen
  long long changed_ns = 0;
  bool operator==(const FileLook&) const = default;
};

// The name as spelled, resolved without regard to case; never fails: what
// cannot be seen looks like no file.
FileLook look_at(FileSystem& files, const std::string& name);

// A record file opened for reading and writing, created empty when absent.
// Records are numbered from 1; the count drops a trailing piece.
class RecordFile {
 public:
  // The name is resolved without regard to case before it is opened.
  RecordFile(FileSystem& files, const std::string& name);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const std::string& name() const { return name_; }
  long long size_in_bytes() const;
  long count() const { return static_cast<long>(size_in_bytes() / kRecordSize); }
  // Beyond the end: the bytes that exist, then zero bytes.
  Record read(long n) const;
  // The bytes of records first to first + n - 1 in one read, cut short
  // where the file ends (a trailing piece included).
  std::vector<unsigned char> read_span(long first, long n) const;
  // n at most count() + 1 in practice; below 1 is a failure.
  void write(long n, const Record& record);
  // The data reaches the disk before this returns.
  void sync();
  // Whether the name now reaches another file than the open one (replaced
  // by a rename, or removed) since it was opened.
  bool replaced() const;
  void close();

 private:
  FileSystem& files_;
  std::string name_;
  int fd_ = -1;
};

}  // namespace rec
