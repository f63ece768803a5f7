#include "storage/data_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "storage/data_file.hpp"

namespace rec {
namespace {

int open_lock_file(FileSystem& files) {
  // Never through a link: the lock file is ours, in this directory. Nor a
  // FIFO or device, which the open could wait on.
  struct stat st {};
  if (files.path_status(kDataLockName, st, false) == 0) {
    if (!S_ISREG(st.st_mode)) throw NotAFile(kDataLockName, S_ISLNK(st.st_mode) ? "a link" : what_kind(st.st_mode));
  } else if (errno != ENOENT) {
    fail_errno(errno, std::string("cannot read the lock file ") + kDataLockName);
  }
  const int fd = files.open(kDataLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0 && errno == ELOOP) throw NotAFile(kDataLockName, "a link");  // made one meanwhile
  if (fd < 0) fail_errno(errno, std::string("cannot open the lock file ") + kDataLockName);
  return fd;
}

std::optional<DataLock> lock_once(FileSystem& files, bool wait, auto make) {
  const int fd = open_lock_file(files);
  if (files.lock(fd, wait) == 0) return make(fd);
  const int err = errno;
  files.close(fd);
  if (err == EAGAIN) return std::nullopt;
  fail_errno(err, std::string("cannot lock ") + kDataLockName);
}

}  // namespace

std::optional<DataLock> DataLock::try_take(FileSystem& files) {
  return lock_once(files, false, [&](int fd) { return DataLock(files, fd); });
}

std::optional<DataLock> DataLock::take(FileSystem& files, const LockWait& how) {
  if (auto lock = try_take(files)) return lock;
  using Clock = std::chrono::steady_clock;
  if (how.limit && how.limit->count() <= 0) return std::nullopt;
  if (how.begins) how.begins();
  // Nothing to ask and no end: the kernel's own wait, which wakes the
  // moment the other program lets go.
  if (!how.limit && !how.keep_waiting) {
    std::optional<DataLock> lock = lock_once(files, true, [&](int fd) { return DataLock(files, fd); });
    if (!lock) fail(code::internal, std::string("waiting for ") + kDataLockName + " ended without it");
    return lock;
  }
  const auto deadline = how.limit ? Clock::now() + *how.limit : Clock::time_point::max();
  for (;;) {
    if (how.keep_waiting && !how.keep_waiting()) return std::nullopt;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(50)));
    if (auto lock = try_take(files)) return lock;
  }
}

DataLock::~DataLock() {
  if (fd_ >= 0) files_->close(fd_);
}

}  // namespace rec
