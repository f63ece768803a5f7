#pragma once
// Where rectool's output goes: standard output or error, a file, or (in
// tests) a string.
#include <string>
#include <string_view>

#include "file_system.hpp"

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
  DescriptorSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void write(std::string_view text) override;

 private:
  int fd_;
  std::string name_;
};

// A file created (or emptied) through the file interface.
class FileSink final : public TextSink {
 public:
  FileSink(FileSystem& files, const std::string& path);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  void write(std::string_view text) override;
  // Reports a failure to close, which a destructor cannot.
  void close();

 private:
  FileSystem& files_;
  std::string path_;
  int fd_ = -1;
  off_t at_ = 0;
};

struct StringSink final : public TextSink {
  std::string text;
  void write(std::string_view t) override { text.append(t); }
};

}  // namespace rec::tool
