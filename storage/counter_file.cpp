#include "storage/counter_file.hpp"

#include "storage/scratch_file.hpp"
#include "storage/file_names.hpp"
#include "storage/number_file.hpp"
#include "record/number_text.hpp"
#include <sys/stat.h>
#include <cerrno>
#include "record/error.hpp"

namespace rec {

float read_counter(FileSystem& files, const std::string& name) {
  return static_cast<float>(read_number_file(files, name));
}

std::string counter_line(long n) { return number_text(n) + "\r\n"; }

CounterRaise::CounterRaise(FileSystem& files, const std::string& name, long n, AfterCommit& after)
    : files_(files), name_(resolve_name(files, name)) {
  struct stat st {};
  if (files_.path_status(name_, st, true) == 0) before_ = read_text_file(files_, name_);
  else if (errno != ENOENT) fail_errno(errno, "cannot read " + name_);
  try {
    write_file_atomically(files_, name_, counter_line(n));
  } catch (const DoneBut&) {
    after.failed(std::current_exception());
  }
}

bool CounterRaise::take_back() noexcept {
  try {
    if (before_) write_file_atomically(files_, name_, *before_);
    else if (files_.unlink(name_) < 0 && errno != ENOENT) return false;
    return true;
  } catch (const DoneBut&) {
    return true;  // put back, if not yet synced
  } catch (...) {
    return false;
  }
}

void write_counter(FileSystem& files, const std::string& name, long n) {
  // The existing file keeps its own spelling of the name.
  write_file_atomically(files, resolve_name(files, name), counter_line(n));
}

}  // namespace rec
