/*
 * Reads record files against the size taken when the reader was made: requests are clipped to it,
 * and anything shorter than that counts as the file having shrunk. RecordMapping maps the whole
 * records of a reader, which it holds by reference and which must outlive it. Where mapping or
 * reading the pages fails, it asks the reader's shrank() to tell a cut file from another error.
 * heads() touches the pages under a temporary SIGBUS handler with one global jump target, so one
 * such read may run at a time.
 */
#include "storage/record_reader.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>

#include "record/error.hpp"
#include "storage/data_file.hpp"
#include "storage/scratch_file.hpp"

namespace rec {

void fail_shrank(const std::string& name) {
  fail(code::input_past_end, name + " became shorter while it was read");
}

RecordReader::RecordReader(FileSystem& files, std::string name, Absent absent)
    : files_(files), name_(std::move(name)), owned_(true) {
  fd_ = open_data_file(files_, name_, O_RDONLY);
  if (fd_ < 0) {
    // The descriptor stays -1 and the size 0, so read() returns before it would use the
    // descriptor.
    if (errno == ENOENT && absent == Absent::is_empty) return;
    fail_errno(errno, "cannot open " + name_);
  }
  struct stat st {};
  if (files_.status(fd_, st) < 0) {
    const int err = errno;
    // No destructor runs for a constructor that throws, so the descriptor is closed by hand.
    files_.close(fd_);
    fd_ = -1;
    fail_errno(err, "cannot read the size of " + name_);
  }
  size_ = static_cast<long long>(st.st_size);
}

RecordReader::RecordReader(FileSystem& files, int fd, std::string name)
    : files_(files), name_(std::move(name)), fd_(fd) {
  const off_t size = files_.size(fd_);
  if (size < 0) fail_errno(errno, "cannot read the size of " + name_);
  size_ = static_cast<long long>(size);
}

RecordReader::~RecordReader() {
  if (owned_ && fd_ >= 0) files_.close(fd_);  // only read from: its close changes nothing
}

size_t RecordReader::read(void* buffer, size_t n, long long at) const {
  if (n == 0 || at >= size_) return 0;
  // In a file of 2000 bytes, 945 bytes asked for at 1890 become 110.
  const size_t want = static_cast<size_t>(std::min<long long>(static_cast<long long>(n), size_ - at));
  const ssize_t got = files_.pread(fd_, buffer, want, static_cast<off_t>(at));
  if (got < 0) fail_errno(errno, "cannot read " + name_);
  if (static_cast<size_t>(got) < want) fail_shrank(name_);
  return want;
}

void RecordReader::read_records(unsigned char* to, std::uint64_t first, std::uint64_t n) const {
  const std::uint64_t at = first * kRecordSize, bytes = n * kRecordSize;
  // read() would quietly clip the request and leave old bytes in the buffer. Two records from
  // index 1 end at byte 2835, so a size of 2800 fails here.
  if (at + bytes > static_cast<std::uint64_t>(size_)) fail_shrank(name_);
  read(to, bytes, static_cast<long long>(at));
}

Record RecordReader::record(long n) const {
  if (n < 1) fail(code::bad_record_number, "record number " + std::to_string(n) + " in " + name_);
  Record r;
  read_records(r.bytes.data(), static_cast<std::uint64_t>(n - 1), 1);
  return r;
}

void RecordReader::copy(ScratchFile& scratch, off_t from, off_t to, off_t at) const {
  if (to <= from) return;
  if (to > size_) fail_shrank(name_);
  const auto n = static_cast<size_t>(to - from);
  const ssize_t put = files_.copy(fd_, from, scratch.fd(), at, n);
  if (put < 0) fail_errno(errno, "cannot copy " + name_ + " to " + scratch.name());
  if (static_cast<size_t>(put) != n) fail_shrank(name_);
}

bool RecordReader::shrank() const {
  const off_t now = files_.size(fd_);
  // When the size cannot be had the answer is false, and the caller reports its own error.
  return now >= 0 && now < size_;
}

namespace {

// The pointer itself is volatile, so the handler sees the value last set.
sigjmp_buf* volatile g_guard = nullptr;

void on_bus_error(int) {
  if (g_guard) siglongjmp(*g_guard, 1);
  // A bus error outside the guarded copy: the default action is put back and the signal raised
  // again, so the process ends as it would without this handler.
  std::signal(SIGBUS, SIG_DFL);
  std::raise(SIGBUS);
}

// Copies the heads with SIGBUS caught; false where a page was gone. Nothing
// between the jump's two ends has anything to destroy.
bool copy_heads(const unsigned char* from, std::uint64_t count, unsigned char* to, size_t n) {
  struct sigaction guard {}, before {};
  guard.sa_handler = on_bus_error;
  sigemptyset(&guard.sa_mask);
  ::sigaction(SIGBUS, &guard, &before);
  sigjmp_buf here;
  bool whole = true;
  // The 1 saves the signal mask. SIGBUS is blocked while its handler runs, and the jump skips the
  // return that would unblock it.
  if (sigsetjmp(here, 1) == 0) {
    // Set only once the jump buffer is filled, and cleared before that buffer goes out of scope.
    g_guard = &here;
    // With n = 10, the head of record index 2 goes from byte 1890 to byte 20.
    for (std::uint64_t i = 0; i < count; ++i) std::memcpy(to + i * n, from + i * kRecordSize, n);
  } else {
    whole = false;
  }
  g_guard = nullptr;
  ::sigaction(SIGBUS, &before, nullptr);
  return whole;
}

}  // namespace

RecordMapping::RecordMapping(const RecordReader& reader)
    : reader_(reader), files_(reader.files_), count_(static_cast<std::uint64_t>(reader.count())) {
  // A mapping of length zero is refused by the kernel; at_ stays null and the destructor has
  // nothing to unmap.
  if (count_ == 0) return;
  void* at = files_.map(reader_.fd(), bytes());
  if (at == MAP_FAILED) {
    // Kept because shrank() makes a system call that may change errno.
    const int err = errno;
    if (reader_.shrank()) fail_shrank(reader_.name());
    fail_errno(err, "cannot map " + reader_.name());
  }
  at_ = static_cast<unsigned char*>(at);
}

RecordMapping::~RecordMapping() {
  if (at_) files_.unmap(at_, bytes());
}

void RecordMapping::heads(unsigned char* to, size_t n) const {
  if (count_ == 0) return;
  const bool whole = copy_heads(at_, count_, to, n);
  // A file cut within its last page reads as zeros there, no fault: the
  // size tells.
  if (reader_.shrank()) fail_shrank(reader_.name());
  // A page that is there and could not be read.
  if (!whole) fail(code::device_error, "cannot read " + reader_.name());
}

void RecordMapping::release() {
  if (!at_) return;
  if (files_.unmap(at_, bytes()) < 0) fail_errno(errno, "cannot unmap " + reader_.name());
  // Cleared only after success, so after a failure the destructor tries once more.
  at_ = nullptr;
}

}  // namespace rec
