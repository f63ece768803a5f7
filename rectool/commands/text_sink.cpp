#include "rectool/commands/text_sink.hpp"

#include <cerrno>

#include "record/error.hpp"

namespace rec::tool {

void DescriptorSink::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = files_.write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_errno(errno, "cannot write to " + name_);
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// The output's name with .new may be a file of the user's, even in the data
// directory, and two exports to one output must not share a scratch file.
FileSink::FileSink(FileSystem& files, const std::string& path) : scratch_(files, path, "") {}

void FileSink::write(std::string_view text) {
  scratch_.write(text.data(), text.size(), at_);
  at_ += static_cast<off_t>(text.size());
}

void FileSink::commit() { scratch_.commit(); }

}  // namespace rec::tool
