#pragma once
// Every file operation of the programs goes through this interface, so that
// tests can make any single call fail (the way SQLite's VFS allows).
// Calls follow POSIX: -1 with errno set on failure.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <string>
#include <vector>

namespace rec {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Files are always opened close-on-exec; flags are open(2)'s.
  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t pread(int fd, void* buf, size_t n, off_t at) = 0;
  virtual ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) = 0;
  // The pieces written one after another from the offset on. By default
  // each piece through pwrite, so a wrapper that fails pwrite fails this
  // too; the real files write them in one call.
  virtual ssize_t pwritev(int fd, const iovec* pieces, int count, off_t at);
  // n bytes copied from one open file to another: the count, fewer only
  // where the source ends. By default through pread and pwrite (so a
  // wrapper that fails those fails this too); the real files copy inside
  // the kernel (copy_file_range), as cp does.
  virtual ssize_t copy(int from, off_t from_at, int to, off_t to_at, size_t n);
  // The first n bytes of an open file as memory to be read only by the
  // kernel (handed to pwritev), or MAP_FAILED. By default a copy read
  // through pread (so a wrapper that fails pread fails this too); the real
  // files map the page cache itself (mmap, PROT_READ, MAP_SHARED). Either
  // way it is given back by unmap.
  virtual void* map(int fd, size_t n);
  virtual int unmap(void* at, size_t n);
  // Starts writing n bytes from the offset to the disk without waiting for
  // them (sync_file_range), so that the fsync to come finds less to do. By
  // default nothing: it is only ever a head start.
  virtual int start_writeback(int fd, off_t at, off_t n);
  virtual off_t size(int fd) = 0;
  virtual int fsync(int fd) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  // Names in a directory, or -1 when it cannot be read.
  virtual int list(const std::string& dir, std::vector<std::string>& names) = 0;

  // The calls below have the real ones as their default, so that a wrapper
  // needs to override only those it changes.
  // An exclusive lock over the whole file, held by this open file (fcntl's
  // open-file-description locks): -1 with EAGAIN when another holds it and
  // wait is false; with wait true, returns once it is had.
  virtual int lock(int fd, bool wait);
  virtual int status(int fd, struct stat& st);
  // stat(2), or lstat(2) when follow_links is false.
  virtual int path_status(const std::string& path, struct stat& st, bool follow_links);
  virtual int change_mode(int fd, mode_t mode);
  // realpath(3): the absolute name with every link followed.
  virtual int real_path(const std::string& path, std::string& resolved);
  // Sequential, for what takes no positioned calls (standard input and
  // output, a pipe, a terminal, a printer): one read(2) or write(2), which
  // may move fewer bytes than asked.
  virtual ssize_t read(int fd, void* buf, size_t n);
  virtual ssize_t write(int fd, const void* buf, size_t n);
  // symlink(2), readlink(2), mkdir(2) and access(2), for the launcher's
  // links to the programs and the directory it makes.
  virtual int make_link(const std::string& target, const std::string& path);
  virtual int read_link(const std::string& path, std::string& target);
  virtual int make_directory(const std::string& path, mode_t mode);
  virtual int access(const std::string& path, int how);
};

FileSystem& posix_files();

}  // namespace rec
