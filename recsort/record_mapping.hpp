#pragma once
// A record file's records as memory that only the kernel reads: the
// addresses are handed to pwritev and never read in user space, so a file
// cut short under the mapping makes the write fail with EFAULT instead of
// raising SIGBUS in the program. Its pages are the page cache of the file
// itself, counted as the process's file pages, not as memory it allocated.
#include <cstdint>
#include <string>

#include "file_system.hpp"

namespace rec {

class RecordMapping {
 public:
  // The first bytes of the open file fd (kept open by the caller), which
  // is reported by name. Nothing is mapped for 0 bytes.
  RecordMapping(FileSystem& files, int fd, std::string name, std::uint64_t bytes);
  // Gives the mapping back quietly where release() did not.
  ~RecordMapping();
  RecordMapping(const RecordMapping&) = delete;
  RecordMapping& operator=(const RecordMapping&) = delete;

  // The start of the mapped bytes: an address to write from, not to read.
  const unsigned char* at() const { return at_; }
  std::uint64_t bytes() const { return bytes_; }
  // Gives the mapping back, or throws.
  void release();

 private:
  FileSystem& files_;
  std::string name_;
  std::uint64_t bytes_;
  unsigned char* at_ = nullptr;
};

}  // namespace rec
