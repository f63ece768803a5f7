/*
 * Finds a template's record file and reads it at given offsets, turning file system errors into
 * failures that name what could not be done. The size is taken once, at opening, and later reads
 * are held to it.
 */
#include "record_source.hpp"

#include <fcntl.h>

#include <cerrno>

#include "error.hpp"
#include "file_names.hpp"

namespace rec::tool {

std::string record_file_of(FileSystem& files, const Template& t) {
  return resolve_name(files, record_file_name(t, Program::add));
}

bool exists(FileSystem& files, const std::string& name) {
  std::vector<std::string> entries;
  if (files.list(".", entries) < 0) fail_errno(errno, "cannot list the data directory");
  // Spelling must match exactly, case included.
  for (const auto& e : entries)
    if (e == name) return true;
  return false;
}

RecordSource::RecordSource(FileSystem& files, const std::string& name) : files_(files), name_(name) {
  fd_ = open_data_file(files_, name_, O_RDONLY);
  if (fd_ < 0) fail_errno(errno, "cannot open " + name_);
  const off_t size = files_.size(fd_);
  // The destructor does not run when a constructor throws, so the file is closed here, with errno
  // saved first because closing may change it.
  if (size < 0) {
    const int err = errno;
    files_.close(fd_);
    fd_ = -1;
    fail_errno(err, "cannot read the size of " + name_);
  }
  size_ = static_cast<long long>(size);
}

RecordSource::~RecordSource() {
  if (fd_ >= 0) files_.close(fd_);
}

size_t RecordSource::read(void* buffer, size_t n, long long at) const {
  const ssize_t got = files_.pread(fd_, buffer, n, static_cast<off_t>(at));
  if (got < 0) fail_errno(errno, "cannot read " + name_);
  // The file shrinking under us would otherwise pass off stale bytes as data.
  if (static_cast<size_t>(got) < n && at + static_cast<long long>(got) < size_)
    fail(code::device_error, name_ + " became shorter while it was read");
  return static_cast<size_t>(got);
}

std::string trailing_piece_notice(const RecordSource& source) {
  if (source.trailing_bytes() == 0) return "";
  return source.name() + ": a trailing piece of " + std::to_string(source.trailing_bytes()) +
         " bytes after record " + std::to_string(source.count()) + " is not a record and was left out\n";
}

}  // namespace rec::tool
