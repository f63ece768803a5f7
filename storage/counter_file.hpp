#pragma once
// The counter file beside each record file: one line holding the number of
// the last record the entry program wrote.
#include <optional>
#include <string>

#include "storage/file_system.hpp"
#include "storage/done_but.hpp"

namespace rec {

// The first number of the counter file, in single precision. A missing
// file is "file not found"; an empty one runs past its end.
float read_counter(FileSystem& files, const std::string& name);

// The line that holds n: a blank (or minus sign), the digits, a blank, CR LF.
std::string counter_line(long n);

// Replaces the counter file by the line that holds n. The line goes to a
// temporary file in the same directory, reaches the disk, and is renamed
// over the counter file, so the file holds the old line or the new one and
// is never empty. The existing file keeps its own spelling of the name.
void write_counter(FileSystem& files, const std::string& name, long n);

// The counter raised to n before records are added, so that no failure can
// leave it below the records (see counter_check.hpp), and put back as it
// was when they were not. A raise whose directory sync failed stands, and
// its DoneBut goes to the caller's report.
class CounterRaise {
 public:
  CounterRaise(FileSystem& files, const std::string& name, long n, AfterCommit& after);
  // The counter file as it was (removed, when there was none). false when
  // that failed, leaving it above the records.
  bool take_back() noexcept;
  const std::string& name() const { return name_; }

 private:
  FileSystem& files_;
  std::string name_;
  std::optional<std::string> before_;  // its bytes; nothing when it was missing
};

}  // namespace rec
