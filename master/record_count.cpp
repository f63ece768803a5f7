#include "record_count.hpp"

#include <fcntl.h>

#include <cerrno>

#include "record/error.hpp"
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
  const int fd = files.open(resolved, O_RDONLY, 0);
  if (fd < 0) {
    if (errno == ENOENT) return {0};
    return {std::nullopt, errno};
  }
  // A directory opens as well; only a read tells that it holds no records.
  unsigned char first_byte = 0;
  const off_t size = files.pread(fd, &first_byte, 1, 0) < 0 ? -1 : files.size(fd);
  const int err = errno;
  files.close(fd);
  if (size < 0) return {std::nullopt, err};
  return {static_cast<long>(size / kRecordSize)};
}

}  // namespace rec
