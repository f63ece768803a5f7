#pragma once
// Where rectool's output goes: standard output or error, a file, or (in
// tests) a string.
#include <string>
#include <string_view>

#include "storage/file_system.hpp"
#include "storage/scratch_file.hpp"

namespace rec::tool {

class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(std::string_view text) = 0;
};

// A file descriptor the process already holds, such as 1 or 2; a pipe
// cannot take positioned writes, so this writes sequentially.
class DescriptorSink final : public TextSink {
 public:
  DescriptorSink(FileSystem& files, int fd, std::string name) : files_(files), fd_(fd), name_(std::move(name)) {}
  void write(std::string_view text) override;

 private:
  FileSystem& files_;
  int fd_;
  std::string name_;
};

// A file written whole through a scratch file, which takes its name only
// at commit: a failed export leaves the file as it was and nothing partial.
class FileSink final : public TextSink {
 public:
  FileSink(FileSystem& files, const std::string& path);
  void write(std::string_view text) override;
  void commit();

 private:
  ScratchFile scratch_;
  off_t at_ = 0;
};

struct StringSink final : public TextSink {
  std::string text;
  void write(std::string_view t) override { text.append(t); }
};

}  // namespace rec::tool
