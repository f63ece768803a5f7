#include "ports/device_printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "ports/printer_charset.hpp"
#include "record/error.hpp"
#include "storage/output_guard.hpp"

extern char** environ;

namespace rec {
namespace {

constexpr const char* kDefaultPrinter = "/dev/lp0";

using Clock = std::chrono::steady_clock;

std::string duration_text(std::chrono::milliseconds d) {
  const auto ms = d.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000));
}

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
ssize_t write_without_sigpipe(FileSystem& files, int fd, const char* data, size_t n) {
  sigset_t pipe_only, previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  const ssize_t written = files.write(fd, data, n);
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
  if (fd_ >= 0) files_->close(fd_);
  fd_ = -1;
  if (child_ > 0) finish_spooler(timeouts_.command_end);
}

PrinterCharset DevicePrinter::charset() const { return fixed_target_ ? charset_ : printer_charset_from_environment(); }

void DevicePrinter::open() {
  if (fd_ >= 0) return;
  if (!fixed_target_) target_ = chosen_target();
  if (!target_.empty() && target_[0] == '|') start_spooler(target_.substr(1));
  else open_device(target_);
}

void DevicePrinter::open_device(const std::string& path) {
  // Never blocking: a FIFO without a reader would hold the open for ever,
  // a stalled device the writes. Both are waited for up to the time-out.
  try {
    refuse_output_over_own_files(*files_, path);
  } catch (const Failure& f) {
    fail(code::device_fault, std::string("cannot print: ") + f.what());
  }
  struct stat st {};
  const bool fifo = files_->path_status(path, st, true) == 0 && S_ISFIFO(st.st_mode);
  // A missing printer file is made, as a spooler's output file would be,
  // though never where a link points; under /dev a missing name is a
  // printer that is not there.
  const bool create = files_->path_status(path, st, false) < 0 && errno == ENOENT && !under_dev(*files_, path);
  const int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT | O_NOFOLLOW : 0);
  const auto deadline = Clock::now() + timeouts_.idle;
  while ((fd_ = files_->open(path, flags, 0666)) < 0) {
    const int err = errno;
    if (err == EINTR) continue;
    if (err != ENXIO || !fifo) fail(code::device_fault, "cannot open the printer " + path + ": " + std::strerror(err));
    if (Clock::now() >= deadline)
      fail(code::device_timeout, "the printer " + path + " found no reader within " + duration_text(timeouts_.idle));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (files_->status(fd_, st) == 0) character_device_ = S_ISCHR(st.st_mode);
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
  // A process group of its own, so that a time-out ends whatever the
  // command started, not the shell alone.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  const int err = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  files_->close(ends[0]);
  if (err != 0) {
    files_->close(ends[1]);
    fail(code::device_fault, "cannot start the print command " + command + ": " + std::strerror(err));
  }
  child_ = pid;
  fd_ = ends[1];
  // Our end only: the command reads its input as usual.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

void DevicePrinter::write_all(std::string_view bytes) {
  if (fd_ < 0) fail(code::device_fault, "the printer " + target_ + " is not open");
  auto deadline = Clock::now() + timeouts_.idle;
  while (!bytes.empty()) {
    const ssize_t n = write_without_sigpipe(*files_, fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (Clock::now() >= deadline) {
        if (child_ > 0) {  // a command that stopped reading is ended at once
          files_->close(fd_);
          fd_ = -1;
          finish_spooler(std::chrono::milliseconds(0));
        }
        fail(code::device_timeout, "the printer " + target_ + " took no byte for " + duration_text(timeouts_.idle));
      }
      pollfd ready{fd_, POLLOUT, 0};
      ::poll(&ready, 1, milliseconds_until(deadline));
      continue;
    }
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      fail(code_for_write_error(err, character_device_, child_ > 0), "cannot print on " + target_ + ": " + std::strerror(err));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    deadline = Clock::now() + timeouts_.idle;
  }
}

void DevicePrinter::send_line(std::string_view line) {
  std::string bytes(line);
  bytes += "\r\n";
  write_all(bytes);
}

std::optional<int> DevicePrinter::finish_spooler(std::chrono::milliseconds grace) {
  const pid_t pid = child_;
  child_ = -1;
  const auto deadline = Clock::now() + grace;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return std::nullopt;
}

void DevicePrinter::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  const bool closed = files_->close(fd) == 0;
  const int err = errno;
  if (child_ > 0) {
    // The pipe's end is the end of the job; the spooler's status says whether it took it.
    const std::optional<int> ended = finish_spooler(timeouts_.command_end);
    if (!ended)
      fail(code::device_timeout, "the print command " + target_.substr(1) + " had not finished " +
                                     duration_text(timeouts_.command_end) + " after the end of its input; it was ended");
    const int status = *ended;
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      fail(code::device_fault, "the print command " + target_.substr(1) + " failed" +
                                   (status >= 0 && WIFEXITED(status) ? " with status " + std::to_string(WEXITSTATUS(status)) : ""));
    return;
  }
  if (!closed && err != EINTR)
    fail(code_for_write_error(err, character_device_, false), "cannot finish printing on " + target_ + ": " + std::strerror(err));
}

}  // namespace rec
