/*
 * Carries out file calls for the rest of the program in two layers. The base class builds its
 * defaults for pwritev, copy and map out of the virtual pread and pwrite, so a derived class that
 * changes those two changes the larger calls as well. PosixFiles makes the system calls, and its
 * positioned reads, writes and copies go on after interruptions and short transfers. Other base
 * defaults pass on to the one object posix_files returns, or make the system call themselves.
 */
#include "storage/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace rec {

// A short piece ends the loop, since the next one would otherwise follow a broken one. Pieces of
// 10 and 20 bytes of which the second takes 5 return 15; an error returns -1 even when earlier
// pieces are already written.
ssize_t FileSystem::pwritev(int fd, const iovec* pieces, int count, off_t at) {
  size_t done = 0;
  for (int i = 0; i < count; ++i) {
    const ssize_t put = pwrite(fd, pieces[i].iov_base, pieces[i].iov_len, at + static_cast<off_t>(done));
    if (put < 0) return -1;
    done += static_cast<size_t>(put);
    if (static_cast<size_t>(put) != pieces[i].iov_len) break;
  }
  return static_cast<ssize_t>(done);
}

ssize_t FileSystem::copy(int from, off_t from_at, int to, off_t to_at, size_t n) {
  std::vector<char> buffer(std::min<size_t>(n, size_t{1} << 20));
  size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(from, buffer.data(), std::min(buffer.size(), n - done), from_at + static_cast<off_t>(done));
    if (got < 0) return -1;
    if (got == 0) break;
    const ssize_t put = pwrite(to, buffer.data(), static_cast<size_t>(got), to_at + static_cast<off_t>(done));
    if (put < 0) return -1;
    done += static_cast<size_t>(put);
    if (put != got) break;
  }
  return static_cast<ssize_t>(done);
}

// Private memory filled through pread, so unlike a mapping of the file it shows nothing written to
// the file afterwards.
void* FileSystem::map(int fd, size_t n) {
  void* at = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return at;
  const ssize_t got = pread(fd, at, n, 0);
  if (got >= 0 && static_cast<size_t>(got) == n) return at;
  const int err = got < 0 ? errno : EFAULT;  // as the real mapping of a shorter file would fail pwritev
  ::munmap(at, n);
  // Set last, as munmap may change errno itself.
  errno = err;
  return MAP_FAILED;
}

int FileSystem::unmap(void* at, size_t n) { return ::munmap(at, n); }

int FileSystem::start_writeback(int, off_t, off_t) { return 0; }

namespace {

class PosixFiles final : public FileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode) override {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
  }
  // Goes on after a short read, so a count below n means the file ended there.
  ssize_t pread(int fd, void* buf, size_t n, off_t at) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, at + static_cast<off_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
  }
  ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd, static_cast<const char*>(buf) + done, n - done, at + static_cast<off_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
  }
  // Like pwrite: on until everything is written or a call fails.
  ssize_t pwritev(int fd, const iovec* pieces, int count, off_t at) override {
    std::vector<iovec> rest;
    size_t done = 0;
    while (count > 0) {
      // The kernel takes no more than IOV_MAX pieces in a call; the loop brings the rest.
      const ssize_t r = ::pwritev(fd, pieces, std::min(count, IOV_MAX), at + static_cast<off_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (r == 0) break;
      done += static_cast<size_t>(r);
      // With pieces of 10 and 20 bytes and r at 15, the first is passed over and left is 5, so the
      // second goes on from its byte 5 with 15 to write.
      size_t left = static_cast<size_t>(r);
      while (count > 0 && left >= pieces->iov_len) left -= pieces++->iov_len, --count;
      if (count > 0 && left > 0) {  // a piece written in part: the rest of it goes next
        // Copied because the caller's array is const, and built before the swap because pieces may
        // already point into rest.
        std::vector<iovec> next(pieces, pieces + count);
        next[0].iov_base = static_cast<char*>(next[0].iov_base) + left;
        next[0].iov_len -= left;
        rest.swap(next);
        pieces = rest.data();
      }
    }
    return static_cast<ssize_t>(done);
  }
  ssize_t copy(int from, off_t from_at, int to, off_t to_at, size_t n) override {
    size_t done = 0;
    while (done < n) {
      // The kernel moves these offsets itself and leaves the files' own positions alone, so they
      // are worked out anew from done each round.
      loff_t in = from_at + static_cast<off_t>(done), out = to_at + static_cast<off_t>(done);
      const ssize_t r = ::copy_file_range(from, &in, to, &out, n - done, 0);
      if (r < 0 && errno == EINTR) continue;
      // Falls back only while nothing has been copied; the same error later is returned as a
      // failure.
      if (r < 0 && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
        return FileSystem::copy(from, from_at, to, to_at, n);  // a file system that cannot: through a buffer
      if (r < 0) return -1;
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
  }
  void* map(int fd, size_t n) override { return ::mmap(nullptr, n, PROT_READ, MAP_SHARED, fd, 0); }
  int start_writeback(int fd, off_t at, off_t n) override {
    int r;
    do r = ::sync_file_range(fd, at, n, SYNC_FILE_RANGE_WRITE);
    while (r < 0 && errno == EINTR);
    return r;
  }
  off_t size(int fd) override {
    struct stat st {};
    if (::fstat(fd, &st) < 0) return -1;
    return st.st_size;
  }
  int fsync(int fd) override { return ::fsync(fd); }
  // Not tried again on EINTR: Linux has let go of the descriptor by then, and a second close could
  // hit a file opened meanwhile.
  int close(int fd) override { return ::close(fd); }
  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int unlink(const std::string& path) override { return ::unlink(path.c_str()); }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int list(const std::string& dir, std::vector<std::string>& names) override {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return -1;
    names.clear();
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    return 0;
  }
  int lock(int fd, bool wait) override {
    // The zeros left in start and length mean from the first byte to the end, however far the file
    // grows; these lock commands also demand a zero l_pid.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int r;
    do r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole);
    while (r < 0 && errno == EINTR && wait);
    if (r < 0 && errno == EACCES) errno = EAGAIN;  // POSIX allows either for "held by another"
    return r;
  }
  int status(int fd, struct stat& st) override { return ::fstat(fd, &st); }
  int path_status(const std::string& path, struct stat& st, bool follow_links) override {
    return follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  }
  int change_mode(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int real_path(const std::string& path, std::string& resolved) override {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return -1;
    resolved = r;
    std::free(r);
    return 0;
  }
  int make_directory(const std::string& path, mode_t mode) override { return ::mkdir(path.c_str(), mode); }
};

}  // namespace

// The calls are virtual, so PosixFiles must override each function passed on this way; without its
// override the call would come back here without end.
int FileSystem::lock(int fd, bool wait) { return posix_files().lock(fd, wait); }
int FileSystem::status(int fd, struct stat& st) { return posix_files().status(fd, st); }
int FileSystem::path_status(const std::string& path, struct stat& st, bool follow_links) {
  return posix_files().path_status(path, st, follow_links);
}
int FileSystem::change_mode(int fd, mode_t mode) { return posix_files().change_mode(fd, mode); }
int FileSystem::real_path(const std::string& path, std::string& resolved) {
  return posix_files().real_path(path, resolved);
}
ssize_t FileSystem::read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t FileSystem::write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int FileSystem::make_link(const std::string& target, const std::string& path) {
  return ::symlink(target.c_str(), path.c_str());
}
int FileSystem::read_link(const std::string& path, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    // readlink cuts a long target short without an error, so a full buffer counts as cut: a target
    // of 256 bytes is read again with 512.
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return -1;
    if (static_cast<size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(n));
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}
int FileSystem::access(const std::string& path, int how) { return ::access(path.c_str(), how); }

int FileSystem::make_directory(const std::string& path, mode_t mode) {
  return posix_files().make_directory(path, mode);
}

FileSystem& posix_files() {
  static PosixFiles files;
  return files;
}

}  // namespace rec
