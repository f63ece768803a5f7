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
#include <chrono>
#include <functional>
#include <optional>

#include "record/error.hpp"
#include "storage/file_system.hpp"

namespace rec {

inline constexpr const char* kDataLockName = "recmenu.lock";

// How a writer waits while another program holds the lock. Storage draws
// nothing: what the user is told, and how they give up, is the caller's.
struct LockWait {
  // The longest wait; nothing: for as long as the other program writes.
  std::optional<std::chrono::milliseconds> limit;
  // Told once, as a wait begins (never when the lock is had at once).
  std::function<void()> begins;
  // Asked before each new try, 50 ms apart; false gives up (the user's Esc).
  std::function<bool()> keep_waiting;
};

class DataLock {
 public:
  // The lock at once, or nothing when another program holds it. Any other
  // failure throws: the lock file cannot be made, or recmenu.lock is a
  // link or no file (NotAFile, naming it).
  static std::optional<DataLock> try_take(FileSystem& files);
  // The lock, waiting as `how` says while another program holds it;
  // nothing when the wait was given up or ran out (a limit of 0 does not
  // wait at all).
  static std::optional<DataLock> take(FileSystem& files, const LockWait& how);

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
