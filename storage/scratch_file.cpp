#include "storage/scratch_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "record/error.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"
#include "storage/done_but.hpp"
#include "storage/scratch_registry.hpp"

namespace rec {
namespace {

// Readable too: the sort reads back what it has written.
constexpr int kFreshFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;

}  // namespace

std::string scratch_name(const std::string& name) { return name + ".new"; }

ScratchFile::ScratchFile(FileSystem& files, const std::string& target, const std::string& scratch_name)
    : files_(files), target_(target), directory_(".") {
  // A FIFO or directory is not replaced by a file, nor a link to nothing
  // made to point at one.
  require_file_or_absent(files_, target);
  struct stat st {};
  bool keep_mode = false;
  if (files_.path_status(target, st, false) == 0) {
    if (S_ISLNK(st.st_mode)) {
      if (files_.real_path(target, target_) < 0) fail_errno(errno, "cannot follow the link " + target);
      if (files_.path_status(target_, st, true) < 0) fail_errno(errno, "cannot read " + target_);
    }
    keep_mode = S_ISREG(st.st_mode);
  } else if (errno != ENOENT) {
    fail_errno(errno, "cannot read " + target);
  }
  if (const std::string parent = parent_of(target_); parent != ".") {
    std::string here, there;
    if (files_.real_path(".", here) < 0) fail_errno(errno, "cannot find the data directory");
    if (files_.real_path(parent, there) < 0) fail_errno(errno, "cannot find the directory of " + target_);
    if (there != here) directory_ = parent;
  }
  const mode_t mode = keep_mode ? (st.st_mode & 07777) : 0666;

  // The name is held before the file is made: a signal in between would
  // otherwise leave a file no registry knows.
  if (directory_ == "." && !scratch_name.empty()) {
    scratch_ = scratch_name;
    if (files_.unlink(scratch_) < 0 && errno != ENOENT) fail_errno(errno, "cannot remove the leftover " + scratch_);
    held_ = hold_scratch_name(scratch_);
    fd_ = files_.open(scratch_, kFreshFlags, mode);
  } else {
    // Not our directory or not our name: one nobody uses, nothing removed.
    const std::string stem = directory_ + "/." + base_of(target_) + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
      scratch_ = stem + std::to_string(attempt) + ".new";
      held_ = hold_scratch_name(scratch_);
      fd_ = files_.open(scratch_, kFreshFlags, mode);
      if (fd_ >= 0 || errno != EEXIST) break;
      release_scratch_name(held_);
      held_ = -1;
    }
  }
  if (fd_ < 0) {
    const int err = errno;
    release_scratch_name(held_);
    held_ = -1;
    fail_errno(err, "cannot create " + scratch_);
  }
  // The creation mode passed through the umask; the replaced file's own
  // mode is what the user set.
  if (keep_mode && files_.change_mode(fd_, mode) < 0) {
    const int err = errno;
    files_.close(fd_);
    files_.unlink(scratch_);
    release_scratch_name(held_);
    fail_errno(err, "cannot set the mode of " + scratch_);
  }
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) files_.close(fd_);
  if (!committed_) files_.unlink(scratch_);
  release_scratch_name(held_);
}

void ScratchFile::write(const void* bytes, size_t n, off_t at) {
  if (fd_ < 0) fail(code::internal, scratch_ + " is closed");
  const ssize_t put = files_.pwrite(fd_, bytes, n, at);
  if (put < 0) fail_errno(errno, "cannot write " + scratch_);
  if (static_cast<size_t>(put) != n) fail(code::disk_full, "cannot write all of " + scratch_);
}

void ScratchFile::commit(const std::function<void()>& last_check) {
  if (fd_ < 0) fail(code::internal, scratch_ + " is closed");
  // Only bytes that are on the disk may replace the old ones.
  if (files_.fsync(fd_) < 0) fail_errno(errno, "cannot write " + scratch_ + " to disk");
  const int fd = fd_;
  fd_ = -1;
  if (files_.close(fd) < 0) fail_errno(errno, "cannot close " + scratch_);
  if (last_check) last_check();
  if (files_.rename(scratch_, target_) < 0) fail_errno(errno, "cannot replace " + target_ + " by " + scratch_);
  committed_ = true;
  release_scratch_name(held_);
  held_ = -1;

  // The rename itself must reach the disk, or a crash could bring back the
  // old file after success was reported. Failing here, the new file is in
  // place all the same: a change made, not one refused.
  const auto unsynced = [&](int err) {
    throw DoneBut(code_for_errno(err), target_ + " was replaced",
                  "its directory could not be written to disk: " + std::string(std::strerror(err)), "", err);
  };
  const int dir = files_.open(directory_, O_RDONLY | O_DIRECTORY, 0);
  if (dir < 0) unsynced(errno);
  const int synced = files_.fsync(dir);
  const int err = errno;
  files_.close(dir);
  if (synced < 0 && err != EINVAL) unsynced(err);
}

std::vector<std::string> leftover_scratch_files(FileSystem& files) {
  std::vector<std::string> names, out;
  if (files.list(".", names) < 0) fail_errno(errno, "cannot list the data directory");
  for (const std::string& name : names) {
    if (!name.ends_with(".new") && !same_name_ignoring_case(name, kSortScratchName)) continue;
    struct stat st {};
    if (files.path_status(name, st, false) == 0 && !S_ISDIR(st.st_mode)) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool scratch_file_in_use(const std::string& name) {
  // .NAME.PID.N.new: the id is the second number from the end.
  if (!name.starts_with('.') || !name.ends_with(".new")) return false;
  const std::string stem = name.substr(0, name.size() - 4);
  const size_t n_dot = stem.rfind('.');
  if (n_dot == std::string::npos || n_dot == 0) return false;
  const size_t pid_dot = stem.rfind('.', n_dot - 1);
  if (pid_dot == std::string::npos || pid_dot == 0) return false;
  const std::string pid_text = stem.substr(pid_dot + 1, n_dot - pid_dot - 1);
  if (pid_text.empty() || pid_text.find_first_not_of("0123456789") != std::string::npos || pid_text.size() > 9)
    return false;
  const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

void write_file_atomically(FileSystem& files, const std::string& name, std::string_view bytes) {
  ScratchFile scratch(files, name, scratch_name(name));
  scratch.write(bytes.data(), bytes.size(), 0);
  scratch.commit();
}

}  // namespace rec
