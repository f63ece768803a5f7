/*
 * Keeps programs that write the same data files apart by a lock on one file. A caller can try
 * once, block, or wait behind a notice that Esc ends; all three go through one helper.
 */
#include "data_lock.hpp"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "box.hpp"
#include "palette.hpp"

namespace rec {
namespace {

int open_lock_file(FileSystem& files) {
  // Never through a link: the lock file is ours, in this directory.
  const int fd = files.open(kDataLockName, O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
  if (fd < 0) fail_errno(errno, std::string("cannot open the lock file ") + kDataLockName);
  return fd;
}

// On success the descriptor passes to the lock that make builds, whose destructor closes it; on
// failure it is closed here. Only EAGAIN, the lock being held elsewhere, gives an empty result;
// other errors throw.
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

GaveUpWaiting::GaveUpWaiting()
    : Failure(code::permission_denied, std::string("gave up waiting for another program's write (") + kDataLockName + ")") {}

DataLock::~DataLock() {
  if (fd_ >= 0) files_->close(fd_);
}

void draw_lock_notice(Screen& s) {
  s.color(palette::lock_notice);
  // Both texts are 38 characters, the width given to the box, so they cover what lay beneath.
  draw_box(s, {11, 20, 38, 2}, kDoubleLines);
  s.locate(12, 21);
  s.print(" Another program is writing the files ");
  s.locate(13, 21);
  s.print("  Waiting...    <Esc> to give up      ");
}

DataLock take_data_lock(Console& console) {
  // Trying before drawing means that a free lock never makes the notice flash up.
  if (auto lock = DataLock::try_take(console.files)) return std::move(*lock);
  const Screen under = console.screen;
  draw_lock_notice(console.screen);
  show_now(console);
  for (;;) {
    // Keys other than Esc are read and dropped while waiting.
    if (const auto pressed = console.keys.poll(); pressed && pressed->first == key::esc) {
      console.screen = under;
      throw GaveUpWaiting();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (auto lock = DataLock::try_take(console.files)) {
      console.screen = under;
      show_now(console);
      return std::move(*lock);
    }
  }
}

}  // namespace rec
