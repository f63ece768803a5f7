/*
 * Backs the fuzz console with a file system kept in a map and a keyboard fed from a queue, and
 * checks the finished screen. A descriptor stands for a name, not for the bytes: each call on one
 * looks the name up again in the shared map, so rename and unlink take effect at once for
 * descriptors already open. Failures return -1 with errno set, as the system calls do. Keys pass
 * through one function, which runs the target's check before handing any out.
 */
#include "fuzz_console.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace rec::fuzz {

int MemoryFiles::open(const std::string& path, int flags, mode_t) {
  // Only "." exists as a directory. Its descriptor can be synced and closed, but reads find no
  // file behind it and give EBADF.
  if (flags & O_DIRECTORY) {
    if (path != ".") return errno = ENOTDIR, -1;
    open_[next_fd_] = ".";
    return next_fd_++;
  }
  auto it = files.find(path);
  if (it == files.end()) {
    if (!(flags & O_CREAT)) return errno = ENOENT, -1;
    it = files.emplace(path, std::string()).first;
  } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
    return errno = EEXIST, -1;
  }
  if (flags & O_TRUNC) it->second.clear();
  open_[next_fd_] = path;
  // Numbers only count up, so a closed descriptor is not mistaken for a later one.
  return next_fd_++;
}

std::string* MemoryFiles::file_of(int fd) {
  auto it = open_.find(fd);
  if (it == open_.end()) return nullptr;
  auto f = files.find(it->second);
  return f == files.end() ? nullptr : &f->second;
}

ssize_t MemoryFiles::pread(int fd, void* buf, size_t n, off_t at) {
  std::string* f = file_of(fd);
  if (!f) return errno = EBADF, -1;
  if (at < 0) return errno = EINVAL, -1;
  if (static_cast<size_t>(at) >= f->size()) return 0;
  // Short at the end of the file: 5 bytes asked at offset 8 of 10 give 2.
  const size_t got = std::min(n, f->size() - static_cast<size_t>(at));
  std::memcpy(buf, f->data() + at, got);
  return static_cast<ssize_t>(got);
}

ssize_t MemoryFiles::pwrite(int fd, const void* buf, size_t n, off_t at) {
  std::string* f = file_of(fd);
  if (!f) return errno = EBADF, -1;
  // The 64 MiB cap keeps a wild offset from using up the fuzzer's memory. The sign is tested
  // first, since the cast would make a negative offset huge.
  if (at < 0 || static_cast<size_t>(at) + n > (64u << 20)) return errno = EFBIG, -1;
  // A gap fills with zero bytes: 4 bytes written at 20 into a 10-byte file make it 24 long, with
  // 10 to 19 zero.
  if (f->size() < static_cast<size_t>(at) + n) f->resize(static_cast<size_t>(at) + n, '\0');
  std::memcpy(f->data() + at, buf, n);
  return static_cast<ssize_t>(n);
}

off_t MemoryFiles::size(int fd) {
  std::string* f = file_of(fd);
  if (!f) return errno = EBADF, -1;
  return static_cast<off_t>(f->size());
}

int MemoryFiles::fsync(int fd) { return open_.count(fd) ? 0 : (errno = EBADF, -1); }

int MemoryFiles::close(int fd) { return open_.erase(fd) ? 0 : (errno = EBADF, -1); }

int MemoryFiles::rename(const std::string& from, const std::string& to) {
  auto it = files.find(from);
  if (it == files.end()) return errno = ENOENT, -1;
  // Taking the bytes out before the insert lets a file be renamed onto itself without loss; an
  // existing target is replaced.
  std::string bytes = std::move(it->second);
  files.erase(it);
  files[to] = std::move(bytes);
  return 0;
}

int MemoryFiles::unlink(const std::string& path) { return files.erase(path) ? 0 : (errno = ENOENT, -1); }

int MemoryFiles::ftruncate(int fd, off_t length) {
  std::string* f = file_of(fd);
  if (!f) return errno = EBADF, -1;
  f->resize(static_cast<size_t>(length), '\0');
  return 0;
}

int MemoryFiles::list(const std::string& dir, std::vector<std::string>& names) {
  if (dir != ".") return errno = ENOENT, -1;
  names = {".", ".."};
  for (const auto& [name, bytes] : files) names.push_back(name);
  return 0;
}

namespace {
void describe_file(const std::string& name, const std::string& bytes, struct stat& st) {
  st = {};
  st.st_mode = S_IFREG | 0644;
  // The inode number comes from the name alone, so it stays the same between calls but changes
  // with a rename.
  st.st_ino = static_cast<ino_t>(std::hash<std::string>{}(name));
  st.st_size = static_cast<off_t>(bytes.size());
}
}  // namespace

int MemoryFiles::status(int fd, struct stat& st) {
  const std::string* f = file_of(fd);
  if (!f) return errno = EBADF, -1;
  describe_file(open_[fd], *f, st);
  return 0;
}

int MemoryFiles::path_status(const std::string& path, struct stat& st, bool) {
  auto it = files.find(path);
  if (it == files.end()) return errno = ENOENT, -1;
  describe_file(path, it->second, st);
  return 0;
}

int MemoryFiles::real_path(const std::string& path, std::string& resolved) {
  if (path != "." && !files.count(path)) return errno = ENOENT, -1;
  resolved = path == "." ? "/memory" : "/memory/" + path;
  return 0;
}

std::optional<Key> ListedKeys::poll() {
  // An empty queue means no key here, without the check and without ending the input.
  if (keys.empty()) return std::nullopt;
  return wait_key();
}

Key ListedKeys::wait_key() {
  // Runs before the empty test, so the state in which the keys run out is checked too; last still
  // holds the previous key then.
  if (before_each) before_each();
  if (keys.empty()) throw InputEnded{};
  last = keys.front();
  keys.pop_front();
  return last;
}

FUZZ_CHECK void check_screen(const Screen& screen) {
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kColumns; ++c) {
      const Cell& cell = screen.at(r, c);
      if (cell.fg > 15 || cell.bg > 7) broken("a cell in a colour outside the palette");
    }
}

}  // namespace rec::fuzz
