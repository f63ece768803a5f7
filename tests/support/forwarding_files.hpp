#pragma once
// The real files with every call passed on, for a test to override only the
// call it changes (refuses, logs or fails). The calls FileSystem itself
// gives a body keep it, as for the programs' own wrappers.
#include "storage/file_system.hpp"

namespace rec::test {

class ForwardingFiles : public FileSystem {
 public:
  explicit ForwardingFiles(FileSystem& real = posix_files()) : real_(real) {}

  int open(const std::string& path, int flags, mode_t mode) override { return real_.open(path, flags, mode); }
  ssize_t pread(int fd, void* buf, size_t n, off_t at) override { return real_.pread(fd, buf, n, at); }
  ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) override { return real_.pwrite(fd, buf, n, at); }
  off_t size(int fd) override { return real_.size(fd); }
  int fsync(int fd) override { return real_.fsync(fd); }
  int close(int fd) override { return real_.close(fd); }
  int rename(const std::string& from, const std::string& to) override { return real_.rename(from, to); }
  int unlink(const std::string& path) override { return real_.unlink(path); }
  int ftruncate(int fd, off_t length) override { return real_.ftruncate(fd, length); }
  int list(const std::string& dir, std::vector<std::string>& names) override { return real_.list(dir, names); }

 protected:
  FileSystem& real_;
};

}  // namespace rec::test
