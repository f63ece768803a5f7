#include "record_count.hpp"

#include <fcntl.h>

#include <cerrno>

#include "record/error.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"
#include "record/record.hpp"

namespace rec {

RecordCount count_records(FileSystem& files, const std::string& name) {
  std::string resolved;
  try {
    resolved = resolve_name(files, name);
  } catch (const Failure& f) {
    return {std::nullopt, f.system_error()};  // the directory could not be read
  }
  int fd = -1;
  try {
    fd = open_data_file(files, resolved, O_RDONLY);
  } catch (const NotAFile&) {
    return {std::nullopt, 0};  // no records to count; the launch names what it is
  }
  if (fd < 0) {
    if (errno == ENOENT) return {0};
    return {std::nullopt, errno};
  }
  const off_t size = files.size(fd);
  const int err = errno;
  files.close(fd);
  if (size < 0) return {std::nullopt, err};
  return {static_cast<long>(size / kRecordSize)};
}

}  // namespace rec
