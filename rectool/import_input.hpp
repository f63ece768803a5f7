#pragma once
// An import file taken a piece at a time, so that reading it costs memory
// for the records it holds, not for its size.
#include <cstddef>
#include <string>
#include <string_view>

#include "file_system.hpp"
#include "record.hpp"

namespace rec::tool {

// The most input one record can take in any format rectool reads, with
// every character escaped (a JSON \u0000, a vCard's quoted-printable UTF-8)
// and room for layout; an input beyond this for the largest number of
// records cannot be imported.
inline constexpr size_t kLargestImportPerRecord = 16 * 1024;
inline constexpr size_t kLargestImport = static_cast<size_t>(kLargestRecordNumber) * kLargestImportPerRecord;

class ImportInput {
 public:
  static constexpr size_t kPiece = 256 * 1024;
  // The file at path ("-" is standard input); messages call it name. An
  // input larger than limit is refused once that much is read (at once, for
  // a file whose size says so).
  ImportInput(FileSystem& files, const std::string& path, std::string name, size_t limit = kLargestImport,
              size_t piece = kPiece);
  // A text already in memory, held whole from the start.
  explicit ImportInput(std::string_view text);
  ~ImportInput();
  ImportInput(const ImportInput&) = delete;
  ImportInput& operator=(const ImportInput&) = delete;

  // The bytes read and not given up; empty before the first more().
  std::string_view held() const { return {base() + begin_, end_ - begin_}; }
  // Gives up the first used bytes held, then reads the next piece behind
  // the rest; false, with nothing more held, at the end of the input. What
  // held() showed before may have moved.
  bool more(size_t used);

 private:
  const char* base() const { return files_ ? buffer_.data() : text_.data(); }
  [[noreturn]] void too_large();

  FileSystem* files_ = nullptr;  // null for a text in memory
  int fd_ = -1;
  bool standard_input_ = false;
  std::string name_;
  size_t limit_ = 0, piece_ = 0;
  unsigned long long read_ = 0;
  std::string buffer_;
  std::string_view text_;
  size_t begin_ = 0, end_ = 0;
};

// The whole content of an import file, as ImportInput reads it.
std::string read_import_file(FileSystem& files, const std::string& path, const std::string& name,
                             size_t limit = kLargestImport);

}  // namespace rec::tool
