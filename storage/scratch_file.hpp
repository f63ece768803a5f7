#pragma once
// Every file of the data directory that is rewritten whole (a sorted or
// imported record file, a counter file, template.idx) is written to a
// scratch file first and put in place by one rename, so a reader sees the
// old file or the new one, never a part.
//
// A scratch file is always made fresh: a leftover of its name is removed and
// the new one created with O_CREAT | O_EXCL | O_NOFOLLOW, so no link planted
// under a scratch name is ever followed.
//
// Durability policy of commit: the scratch file is synced before the
// rename, and the directory that holds the replaced file after it. A file
// system that cannot sync a directory says so with EINVAL; that is taken as
// done, as there is nothing more to be had there. Any other failure is one.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "storage/file_system.hpp"

namespace rec {

class ScratchFile {
 public:
  // A scratch file that is to replace target, a name in the data directory
  // (resolved by the caller) or a path. A target that is a symbolic link is
  // replaced where it points, so the link stays. The scratch file is made
  // in the directory of the file replaced, which keeps its mode.
  // scratch_name is the scratch file's name in the data directory; in any
  // other directory, or with scratch_name empty (an output the user names,
  // wherever it is), a name of our own, unused there, is taken instead, so
  // that nothing of the user's is removed.
  ScratchFile(FileSystem& files, const std::string& target, const std::string& scratch_name);
  // Removes the scratch file unless it was committed.
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return scratch_; }
  // The file the commit replaces: target, or where its link points.
  const std::string& replaces() const { return target_; }

  // Writes all n bytes at the offset, or throws (a short write is a full disk).
  void write(const void* bytes, size_t n, off_t at);
  // Sync, close, rename over the target, sync its directory. A failure
  // before the rename leaves the target as it was and no scratch file.
  // last_check runs after the sync, just before the rename, and may throw:
  // the last moment to find that what the scratch file was made from has
  // changed meanwhile.
  void commit(const std::function<void()>& last_check = nullptr);
  // The rename has been made: after a failure, whether the target is the
  // new file (only the directory's sync failed) or still the old one.
  bool committed() const { return committed_; }

 private:
  FileSystem& files_;
  std::string target_;
  std::string directory_;  // holding target_, for the sync after the rename
  std::string scratch_;
  int fd_ = -1;
  bool committed_ = false;
};

// Replaces (or creates) a small file through a scratch file named name.new.
void write_file_atomically(FileSystem& files, const std::string& name, std::string_view bytes);

// The sort's scratch file, renamed over the record file.
inline constexpr const char* kSortScratchName = "temp.dat";

// The scratch name write_file_atomically uses for a file of that name.
std::string scratch_name(const std::string& name);

}  // namespace rec
