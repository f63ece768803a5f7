#pragma once
// The gate's one way of opening a name of the data directory: only a file,
// never blocking, never making anything through a link.
#include <sys/types.h>

#include <string>

#include "record/error.hpp"
#include "storage/file_system.hpp"

namespace rec {

// A name of the data directory that is there but is no file to read or
// write: a FIFO, socket, device or directory, or a link to nothing. It is
// refused before anything opens it, so nothing blocks on a FIFO nobody
// writes, and nothing is created where a link points.
struct NotAFile : Failure {
  NotAFile(const std::string& name, const std::string& what_it_is);
  std::string name;
  std::string what_it_is;  // "a FIFO", "a directory", "a link to nothing", ...
};

// "a FIFO", "a socket", "a directory", "a character device", ...
std::string what_kind(mode_t mode);

// Opens a name of the data directory with open(2)'s flags (O_RDONLY or
// O_RDWR, with O_CREAT to make it when absent). Only a regular file, or a
// link to one, is opened, without blocking; with O_CREAT a new file is made
// only where no entry of that name exists, never through a link. -1 with
// errno when the call fails (ENOENT: absent, and not to be made); NotAFile
// for anything else of that name.
int open_data_file(FileSystem& files, const std::string& name, int flags, mode_t mode = 0666);

// Refuses, as open_data_file would, a name that is there but no file; an
// absent name passes. For the names a change will reach, checked before it
// starts.
void require_file_or_absent(FileSystem& files, const std::string& name);

}  // namespace rec
