#pragma once
// The counter file beside each record file: one line holding the number of
// the last record the entry program wrote.
#include <string>

#include "storage/file_system.hpp"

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

}  // namespace rec
