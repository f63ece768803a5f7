/*
 * Owns one file mapping from construction until release() or the destructor; a null at_ means
 * nothing is left to unmap.
 */
#include "record_mapping.hpp"

#include <sys/mman.h>

#include <cerrno>

#include "error.hpp"
#include "ordered_copy.hpp"

namespace rec {

RecordMapping::RecordMapping(FileSystem& files, int fd, std::string name, std::uint64_t bytes)
    : files_(files), name_(std::move(name)), bytes_(bytes) {
  if (bytes_ == 0) return;
  void* at = files_.map(fd, static_cast<size_t>(bytes_));
  if (at == MAP_FAILED) {
    // Saved before size() can change errno; a file now shorter than bytes_ is reported as ended
    // early instead.
    const int err = errno;
    const off_t now = files_.size(fd);
    if (now >= 0 && static_cast<std::uint64_t>(now) < bytes_) fail_ended_early(name_);
    fail_errno(err, "cannot map " + name_);
  }
  at_ = static_cast<unsigned char*>(at);
}

RecordMapping::~RecordMapping() {
  if (at_) files_.unmap(at_, static_cast<size_t>(bytes_));
}

void RecordMapping::release() {
  if (!at_) return;
  if (files_.unmap(at_, static_cast<size_t>(bytes_)) < 0) fail_errno(errno, "cannot unmap " + name_);
  // Cleared only on success, so after a throw the destructor tries again.
  at_ = nullptr;
}

}  // namespace rec
