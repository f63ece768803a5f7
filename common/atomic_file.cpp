/*
 * Writes the new bytes to a scratch file and moves it into place only once they are synced and the
 * file is closed. Failures up to the rename remove the scratch file; after it the new bytes
 * already stand under the name, and a failure concerns only whether the rename is on disk.
 */
#include "atomic_file.hpp"

#include <fcntl.h>

#include <cerrno>

#include "error.hpp"

namespace rec {

std::string scratch_name(const std::string& name) { return name + ".new"; }

void write_file_atomically(FileSystem& files, const std::string& name, std::string_view bytes) {
  const std::string scratch = scratch_name(name);
  const int fd = files.open(scratch, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) fail_errno(errno, "cannot create " + scratch);
  const auto give_up = [&](const std::string& what, bool still_open) {
    // Closing and unlinking may change errno, so the cause is kept first.
    const int err = errno;
    if (still_open) files.close(fd);
    files.unlink(scratch);
    fail_errno(err, what);
  };
  const ssize_t written = files.pwrite(fd, bytes.data(), bytes.size(), 0);
  if (written < 0 || static_cast<size_t>(written) != bytes.size()) {
    // A short write sets no errno, so it is reported as a full disk.
    if (written >= 0) errno = ENOSPC;
    give_up("cannot write " + scratch, true);
  }
  if (files.fsync(fd) < 0) give_up("cannot write " + scratch + " to disk", true);
  if (files.close(fd) < 0) give_up("cannot write " + scratch, false);
  if (files.rename(scratch, name) < 0) give_up("cannot replace " + name, false);

  const int dir = files.open(".", O_RDONLY | O_DIRECTORY, 0);
  if (dir < 0) fail_errno(errno, "cannot open the data directory");
  if (files.fsync(dir) < 0) {
    const int err = errno;
    files.close(dir);
    fail_errno(err, "cannot write the data directory to disk");
  }
  files.close(dir);
}

}  // namespace rec
