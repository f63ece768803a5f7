#include "rectool/formats/import_input.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "record/error.hpp"
#include "rectool/formats/input_record.hpp"

namespace rec::tool {

ImportInput::ImportInput(FileSystem& files, const std::string& path, std::string name, size_t limit, size_t piece)
    : files_(&files), standard_input_(path == "-"), name_(std::move(name)), limit_(limit), piece_(piece) {
  fd_ = standard_input_ ? 0 : files.open(path, O_RDONLY, 0);
  if (fd_ < 0) fail_errno(errno, "cannot open " + name_);
  if (!standard_input_) {
    const off_t size = files.size(fd_);
    if (size > 0 && static_cast<unsigned long long>(size) > limit_) too_large();
  }
}

ImportInput::ImportInput(std::string_view text) : text_(text), end_(text.size()) {}

ImportInput::~ImportInput() {
  if (files_ && !standard_input_ && fd_ >= 0) files_->close(fd_);
}

void ImportInput::too_large() {
  throw ImportError(name_ + " is larger than any import that can succeed (" + std::to_string(limit_) +
                    " bytes at most, for " + std::to_string(kLargestRecordNumber) + " records); nothing was imported");
}

bool ImportInput::more(size_t used) {
  begin_ += std::min(used, end_ - begin_);
  if (!files_) return false;
  // What is still held moves to the front; a buffer over half full of it
  // doubles, so that a long piece of text costs its length, not its square.
  const size_t held = end_ - begin_;
  if (begin_ > 0) {
    if (held > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, held);
    begin_ = 0;
    end_ = held;
  }
  if (buffer_.size() - end_ < std::max(piece_, buffer_.size() / 2))
    buffer_.resize(std::max(buffer_.size() * 2, end_ + piece_));
  // One byte past the limit is enough to know.
  const size_t want = static_cast<size_t>(
      std::min<unsigned long long>(buffer_.size() - end_, static_cast<unsigned long long>(limit_) + 1 - read_));
  for (;;) {
    // Standard input may be a pipe, which takes no positioned reads.
    const ssize_t n = standard_input_ ? files_->read(fd_, buffer_.data() + end_, want)
                                      : files_->pread(fd_, buffer_.data() + end_, want, static_cast<off_t>(read_));
    if (n < 0 && errno == EINTR && standard_input_) continue;
    if (n < 0) fail_errno(errno, "cannot read " + name_);
    if (n == 0) return false;
    read_ += static_cast<unsigned long long>(n);
    if (read_ > limit_) too_large();
    end_ += static_cast<size_t>(n);
    return true;
  }
}

std::string read_import_file(FileSystem& files, const std::string& path, const std::string& name, size_t limit) {
  ImportInput input(files, path, name, limit);
  std::string text;
  while (input.more(input.held().size())) text.append(input.held());
  return text;
}

}  // namespace rec::tool
