#include "storage/data_lock.hpp"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <thread>


namespace rec {
namespace {

int open_lock_file(FileSystem& files) {
  // Never through a link: the lock file is ours, in this directory.
  const int fd = files.open(kDataLockName, O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
  if (fd < 0) fail_errno(errno, std::string("cannot open the lock file ") + kDataLockName);
  return fd;
}

std::optional<DataLock> take(FileSystem& files, bool wait, auto make) {
  const int fd = open_lock_file(files);
  if (files.lock(fd, wait) == 0) return make(fd);
  const int err = errno;
  files.close(fd);
  if (err == EAGAIN) return std::nullopt;
  fail_errno(err, std::string("cannot lock ") + kDataLockName);
}

}  // namespace

std::optional<DataLock> DataLock::try_take(FileSystem& files) {
  return take(files, false, [&](int fd) { return DataLock(files, fd); });
}

DataLock DataLock::wait(FileSystem& files) {
  std::optional<DataLock> lock = take(files, true, [&](int fd) { return DataLock(files, fd); });
  if (!lock) fail(code::internal, std::string("waiting for ") + kDataLockName + " ended without it");
  return std::move(*lock);
}

std::optional<DataLock> DataLock::wait_while(FileSystem& files, const std::function<bool()>& keep_waiting) {
  for (;;) {
    if (!keep_waiting()) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (auto lock = try_take(files)) return lock;
  }
}

DataLock::~DataLock() {
  if (fd_ >= 0) files_->close(fd_);
}

}  // namespace rec
