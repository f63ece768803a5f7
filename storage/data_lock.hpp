#pragma once
// One lock for every write in the data directory. Two of our programs may
// run at once on one directory; each write of a record, counter or
// template.idx file is made while holding this lock, and a rewrite of a
// whole record file (the sort, an import) holds it from its first read to
// its rename. Readers take no lock: every replacement is a rename, so a
// reader sees the old file or the new one.
//
// The lock is the kernel's (an fcntl lock on our lock file), so it goes
// with a process that crashes and holds on a shared (NFS) directory too.
#include <functional>
#include <optional>

#include "record/error.hpp"
#include "storage/file_system.hpp"

namespace rec {

inline constexpr const char* kDataLockName = "recmenu.lock";

class DataLock {
 public:
  // The lock at once, or nothing when another program holds it. Any other
  // failure (the lock file cannot be made, say) throws.
  static std::optional<DataLock> try_take(FileSystem& files);
  // Waits for as long as another program holds it.
  static DataLock wait(FileSystem& files);
  // Waits while another program holds it, asking keep_waiting before each
  // new try (50 ms apart), so that the caller can tell its user and let
  // them give up; nothing when keep_waiting says no.
  static std::optional<DataLock> wait_while(FileSystem& files, const std::function<bool()>& keep_waiting);

  DataLock(DataLock&& other) noexcept : files_(other.files_), fd_(other.fd_) { other.fd_ = -1; }
  DataLock& operator=(DataLock&&) = delete;
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;
  ~DataLock();  // releases it

 private:
  DataLock(FileSystem& files, int fd) : files_(&files), fd_(fd) {}
  FileSystem* files_;
  int fd_;
};

}  // namespace rec
