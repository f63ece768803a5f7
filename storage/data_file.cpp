#include "storage/data_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace rec {

std::string what_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

namespace {

// What the name is, links followed: false when there is no entry of that
// name at all. A link to nothing, or to anything but a regular file, is
// refused here.
bool regular_file_there(FileSystem& files, const std::string& name) {
  struct stat st {};
  if (files.path_status(name, st, false) < 0) {
    if (errno == ENOENT) return false;
    fail_errno(errno, "cannot read " + name);
  }
  if (S_ISLNK(st.st_mode) && files.path_status(name, st, true) < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) throw NotAFile(name, "a link to nothing");
    fail_errno(errno, "cannot read " + name);
  }
  if (!S_ISREG(st.st_mode)) throw NotAFile(name, what_kind(st.st_mode));
  return true;
}

}  // namespace

NotAFile::NotAFile(const std::string& file, const std::string& what)
    : Failure(what == "a link to nothing" ? code::file_not_found : code::path_access,
              file + " is " + what + ", not a file"),
      name(file),
      what_it_is(what) {}

void require_file_or_absent(FileSystem& files, const std::string& name) { regular_file_there(files, name); }

int open_data_file(FileSystem& files, const std::string& name, int flags, mode_t mode) {
  const bool create = (flags & O_CREAT) != 0;
  // Never waiting: a FIFO or device swapped in after the look below is
  // found by the fstat, not by a read that never returns.
  flags = (flags & ~(O_CREAT | O_EXCL)) | O_NONBLOCK | O_NOCTTY;
  for (int attempt = 0;; ++attempt) {
    if (!regular_file_there(files, name)) {
      if (!create) return errno = ENOENT, -1;
      const int fd = files.open(name, flags | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
      // Another program made it meanwhile: it is looked at afresh.
      if (fd >= 0 || errno != EEXIST || attempt == 2) return fd;
      continue;
    }
    const int fd = files.open(name, flags, 0);
    if (fd < 0) {
      if (errno == ENOENT && create && attempt < 2) continue;  // removed meanwhile
      return -1;
    }
    struct stat st {};
    if (files.status(fd, st) < 0) {
      const int err = errno;
      files.close(fd);
      return errno = err, -1;
    }
    if (!S_ISREG(st.st_mode)) {
      files.close(fd);
      throw NotAFile(name, what_kind(st.st_mode));
    }
    return fd;
  }
}

}  // namespace rec
