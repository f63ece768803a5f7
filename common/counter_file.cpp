#include "counter_file.hpp"

#include <fcntl.h>

#include <cerrno>

#include "error.hpp"
#include "file_names.hpp"
#include "number_file.hpp"
#include "screen.hpp"

namespace rec {

float read_counter(FileSystem& files, const std::string& name) {
  return static_cast<float>(read_number_file(files, name));
}

std::string counter_line(long n) { return number_text(n) + "\r\n"; }

std::string counter_temp_name(const std::string& resolved_name) { return resolved_name + ".new"; }

namespace {

// Gives up on the temporary file and reports the failure that stopped it.
[[noreturn]] void abandon(FileSystem& files, int fd, const std::string& temp, int err, const std::string& what) {
  if (fd >= 0) files.close(fd);
  files.unlink(temp);
  fail_errno(err, what);
}

}  // namespace

void write_counter(FileSystem& files, const std::string& name, long n) {
  const std::string target = resolve_name(files, name);
  const std::string temp = counter_temp_name(target);
  const std::string line = counter_line(n);

  // A temporary file left by an earlier crash is simply written over.
  const int fd = files.open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) abandon(files, -1, temp, errno, "cannot create " + temp);
  const ssize_t written = files.pwrite(fd, line.data(), line.size(), 0);
  if (written < 0) abandon(files, fd, temp, errno, "cannot write " + temp);
  if (static_cast<size_t>(written) != line.size()) abandon(files, fd, temp, EIO, "cannot write " + temp);
  if (files.fsync(fd) < 0) abandon(files, fd, temp, errno, "cannot write " + temp + " to disk");
  if (files.close(fd) < 0) abandon(files, -1, temp, errno, "cannot close " + temp);
  if (files.rename(temp, target) < 0) abandon(files, -1, temp, errno, "cannot replace " + target);

  // The rename itself is only durable once the directory is on disk.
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
