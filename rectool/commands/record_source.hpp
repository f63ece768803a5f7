#pragma once
// A template's record file opened for reading only: rectool never creates a
// record file it was merely asked to read.
#include <string>

#include "record/catalogue.hpp"
#include "storage/file_system.hpp"
#include "record/record.hpp"

namespace rec::tool {

// The record file's name as found in the current directory, spelled as it
// is there (or as the entry program spells it, when there is none).
std::string record_file_of(FileSystem& files, const Template& t);

bool exists(FileSystem& files, const std::string& name);

class RecordSource {
 public:
  // Fails when the file is missing ("file not found"), is a directory or
  // cannot be opened.
  RecordSource(FileSystem& files, const std::string& name);
  ~RecordSource();
  RecordSource(const RecordSource&) = delete;
  RecordSource& operator=(const RecordSource&) = delete;

  const std::string& name() const { return name_; }
  long long size() const { return size_; }
  long count() const { return static_cast<long>(size_ / kRecordSize); }
  long trailing_bytes() const { return static_cast<long>(size_ % kRecordSize); }

  // Reads n bytes from byte offset at; fewer only at the end of the file.
  size_t read(void* buffer, size_t n, long long at) const;

 private:
  FileSystem& files_;
  std::string name_;
  int fd_ = -1;
  long long size_ = 0;
};

// Calls visit(number, bytes) for each whole record, in file order, reading
// the file in large pieces.
template <typename Visit>
void for_each_record(const RecordSource& source, Visit&& visit);

// The line that reports a trailing piece, or "" when there is none.
std::string trailing_piece_notice(const RecordSource& source);

}  // namespace rec::tool

#include <algorithm>
#include <vector>

namespace rec::tool {

template <typename Visit>
void for_each_record(const RecordSource& source, Visit&& visit) {
  constexpr long kBatch = 1024;
  std::vector<unsigned char> buffer(static_cast<size_t>(kBatch) * kRecordSize);
  const long count = source.count();
  for (long first = 0; first < count; first += kBatch) {
    const long n = std::min(kBatch, count - first);
    const size_t want = static_cast<size_t>(n) * kRecordSize;
    source.read(buffer.data(), want, static_cast<long long>(first) * kRecordSize);
    for (long i = 0; i < n; ++i) visit(first + i + 1, buffer.data() + static_cast<size_t>(i) * kRecordSize);
  }
}

}  // namespace rec::tool
