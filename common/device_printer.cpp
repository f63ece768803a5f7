#include "device_printer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "error.hpp"

extern char** environ;

namespace rec {
namespace {

constexpr const char* kDefaultPrinter = "/dev/lp0";

std::string chosen_target() {
  const char* named = std::getenv("RECVIEW_PRINTER");
  return named && *named ? named : kDefaultPrinter;
}

// A write error as the error box should name it. Only ENOSPC from a printer
// device means paper out; from a regular file it is a full disk.
int code_for_write_error(int err, bool character_device, bool spooler) {
  if (err == EIO) return code::device_error;
  if (err == ENOSPC && character_device) return code::out_of_paper;
  if (err == EPIPE && spooler) return code::device_fault;  // the spooler quit before taking the lines
  if (err == ETIMEDOUT || err == EAGAIN || err == EBUSY) return code::device_timeout;
  if (err == ENOSPC || err == EFBIG || err == EDQUOT) return code::disk_full;
  return code::internal;
}

// Writing into a pipe whose reader has gone must come back as EPIPE, not end
// the program; any SIGPIPE this write raises is taken back before returning.
ssize_t write_without_sigpipe(int fd, const char* data, size_t n) {
  sigset_t pipe_only, previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  const ssize_t written = ::write(fd, data, n);
  const int err = errno;
  if (written < 0 && err == EPIPE && !was_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = err;
  return written;
}

}  // namespace

DevicePrinter::~DevicePrinter() {
  // Abandoned after a failure: let go of the device and the spooler.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (child_ > 0) reap_spooler();
}

void DevicePrinter::open() {
  if (fd_ >= 0) return;
  if (!fixed_target_) target_ = chosen_target();
  if (!target_.empty() && target_[0] == '|') start_spooler(target_.substr(1));
  else open_device(target_);
}

void DevicePrinter::open_device(const std::string& path) {
  // Never O_CREAT: a missing printer is a fault, not a new file in /dev.
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) fail(code::device_fault, "cannot open the printer " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) == 0) character_device_ = S_ISCHR(st.st_mode);
}

void DevicePrinter::start_spooler(const std::string& command) {
  // The user's own configured command: the shell runs it as it stands.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) < 0) fail(code::device_fault, std::string("cannot start the print command: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // What the spooler says ("request id is ...") must not land on our screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  const int err = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (err != 0) {
    ::close(ends[1]);
    fail(code::device_fault, "cannot start the print command " + command + ": " + std::strerror(err));
  }
  child_ = pid;
  fd_ = ends[1];
}

void DevicePrinter::write_all(std::string_view bytes) {
  if (fd_ < 0) fail(code::device_fault, "the printer " + target_ + " is not open");
  while (!bytes.empty()) {
    const ssize_t n = write_without_sigpipe(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      fail(code_for_write_error(err, character_device_, child_ > 0), "cannot print on " + target_ + ": " + std::strerror(err));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void DevicePrinter::send_line(std::string_view line) {
  std::string bytes(line);
  bytes += "\r\n";
  write_all(bytes);
}

int DevicePrinter::reap_spooler() {
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(child_, &status, 0)) < 0 && errno == EINTR) {
  }
  child_ = -1;
  return r < 0 ? -1 : status;
}

void DevicePrinter::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  const bool closed = ::close(fd) == 0;
  const int err = errno;
  if (child_ > 0) {
    // The pipe's end is the end of the job; the spooler's status says whether it took it.
    const int status = reap_spooler();
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      fail(code::device_fault, "the print command " + target_.substr(1) + " failed" +
                                   (status >= 0 && WIFEXITED(status) ? " with status " + std::to_string(WEXITSTATUS(status)) : ""));
    return;
  }
  if (!closed && err != EINTR)
    fail(code_for_write_error(err, character_device_, false), "cannot finish printing on " + target_ + ": " + std::strerror(err));
}

}  // namespace rec
