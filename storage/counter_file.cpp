#include "storage/counter_file.hpp"

#include "storage/scratch_file.hpp"
#include "storage/file_names.hpp"
#include "storage/number_file.hpp"
#include "record/number_text.hpp"

namespace rec {

float read_counter(FileSystem& files, const std::string& name) {
  return static_cast<float>(read_number_file(files, name));
}

std::string counter_line(long n) { return number_text(n) + "\r\n"; }

void write_counter(FileSystem& files, const std::string& name, long n) {
  // The existing file keeps its own spelling of the name.
  write_file_atomically(files, resolve_name(files, name), counter_line(n));
}

}  // namespace rec
