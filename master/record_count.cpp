#include "record_count.hpp"

#include <fcntl.h>

#include <cerrno>

#include "error.hpp"
#include "file_names.hpp"
#include "record.hpp"

namespace rec {

std::optional<long> count_records(FileSystem& files, const std::string& name) {
  std::string resolved;
  try {
    resolved = resolve_name(files, name);
  } catch (const Failure&) {
    return std::nullopt;  // errno still tells why the directory could not be read
  }
  const int fd = files.open(resolved, O_RDONLY, 0);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    return std::nullopt;
  }
  // A directory opens as well; only a read tells that it holds no records.
  unsigned char first_byte = 0;
  const off_t size = files.pread(fd, &first_byte, 1, 0) < 0 ? -1 : files.size(fd);
  const int err = errno;
  files.close(fd);
  errno = err;
  if (size < 0) return std::nullopt;
  return static_cast<long>(size / kRecordSize);
}

}  // namespace rec
