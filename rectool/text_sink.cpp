/*
 * Writes output to a held descriptor in sequence, or to a file at an offset the sink counts
 * itself; a failed call is reported through fail_errno with the name or path.
 */
#include "text_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "error.hpp"

namespace rec::tool {

void DescriptorSink::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_errno(errno, "cannot write to " + name_);
    text.remove_prefix(static_cast<size_t>(n));
  }
}

FileSink::FileSink(FileSystem& files, const std::string& path) : files_(files), path_(path) {
  fd_ = files_.open(path_, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd_ < 0) fail_errno(errno, "cannot create " + path_);
}

FileSink::~FileSink() {
  if (fd_ >= 0) files_.close(fd_);
}

void FileSink::write(std::string_view text) {
  if (files_.pwrite(fd_, text.data(), text.size(), at_) < 0) fail_errno(errno, "cannot write " + path_);
  at_ += static_cast<off_t>(text.size());
}

void FileSink::close() {
  const int fd = fd_;
  // Cleared before the close, so that neither a second call nor the destructor closes the
  // descriptor again, even when the close fails.
  fd_ = -1;
  if (fd >= 0 && files_.close(fd) < 0) fail_errno(errno, "cannot close " + path_);
}

}  // namespace rec::tool
