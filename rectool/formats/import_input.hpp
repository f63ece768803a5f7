#pragma once
// An import file taken a piece at a time, so that reading it costs memory
// for the records it holds, not for its size.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "storage/file_system.hpp"
#include "record/record.hpp"

namespace rec::tool {

// The most input one record can take in any format rectool reads, with
// every character escaped (a JSON \u0000, a vCard's quoted-printable UTF-8)
// and room for layout; an input beyond this for the largest number of
// records cannot be imported.
inline constexpr size_t kLargestImportPerRecord = 16 * 1024;
inline constexpr size_t kLargestImport = static_cast<size_t>(kLargestRecordNumber) * kLargestImportPerRecord;
// The most of one row, line or value held at once: far more than any record
// can take (a vCard photo that is dropped included), and a bound on what an
// input without line ends costs.
inline constexpr size_t kLongestHeld = 16 * 1024 * 1024;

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
  // Whether rewind() can start the input again from its first byte: not
  // for standard input, which may be a pipe.
  bool rewindable() const { return !files_ || !standard_input_; }
  void rewind() {
    begin_ = read_ = 0;
    end_ = files_ ? 0 : text_.size();
  }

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

// An input as a reader of rows or lines sees it, one whole at a time: one
// that runs on past the bytes held is read again from its start with more
// held, so that only it and the rest of a piece stay in memory.
class HeldText {
 public:
  explicit HeldText(ImportInput& input) : input_(input), text(input.held()) {}
  explicit HeldText(std::string_view whole) : own_(std::make_unique<ImportInput>(whole)), input_(*own_), text(whole) {}

  // Calls read(), which reads one row or line from at on and moves line on,
  // until it returns without running past the bytes held. A byte order mark
  // at the start is passed over.
  template <typename Read>
  bool whole(long& line, Read&& read) {
    if (!started_) {
      while (text.size() < 3 && !ended_) fill(0);
      if (text.starts_with("\xEF\xBB\xBF")) at = 3;
      started_ = true;
    }
    for (;;) {
      const size_t start = at;
      const long start_line = line;
      try {
        return read();
      } catch (const RunsOn&) {
        fill(start);
        line = start_line;
      }
    }
  }
  // Whether offset lies past the input's end; where more of the input may
  // follow, read() is ended to come back with it.
  bool past_end(size_t offset) const {
    if (offset < text.size()) return false;
    if (!ended_) throw RunsOn{};
    return true;
  }
  // Ends read() where more of the input may follow what is held.
  void require_end() const { past_end(text.size()); }

 private:
  struct RunsOn {};
  void fill(size_t used) {
    ended_ = !input_.more(used);
    text = input_.held();
    at = 0;
  }
  std::unique_ptr<ImportInput> own_;  // for a text in memory
  ImportInput& input_;
  bool ended_ = false;  // nothing more behind text
  bool started_ = false;

 public:
  std::string_view text;  // what is held
  size_t at = 0;          // the reader's place in text
};

// The whole content of an import file, as ImportInput reads it.
std::string read_import_file(FileSystem& files, const std::string& path, const std::string& name,
                             size_t limit = kLargestImport);

}  // namespace rec::tool
