#include "ordered_copy.hpp"

#include <algorithm>
#include <cerrno>

#include "error.hpp"
#include "record.hpp"

namespace rec {
namespace {

constexpr std::uint64_t kRecordBytes = kRecordSize;

off_t offset_of(std::uint64_t record) { return static_cast<off_t>(record * kRecordBytes); }

// Records written one after another from the start of the output, gathered
// into as few writes as the pace allows, with writing back to the disk
// started behind them.
class Gather {
 public:
  Gather(FileSystem& files, const OpenFile& source, std::uint64_t source_bytes, const OpenFile& out, CopyPace pace)
      : files_(files), source_(source), source_bytes_(source_bytes), out_(out), pace_(pace) {
    pieces_.reserve(pace_.pieces_per_write);
  }
  void add(const unsigned char* record) {
    if (!pieces_.empty() && static_cast<const unsigned char*>(pieces_.back().iov_base) + pieces_.back().iov_len == record) {
      pieces_.back().iov_len += kRecordBytes;
    } else {
      if (pieces_.size() == pace_.pieces_per_write) flush();
      // pwritev only reads through the pointer.
      pieces_.push_back({const_cast<unsigned char*>(record), kRecordBytes});
    }
    pending_ += kRecordBytes;
  }
  void flush() {
    if (pieces_.empty()) return;
    const ssize_t put = files_.pwritev(out_.fd, pieces_.data(), static_cast<int>(pieces_.size()), at_);
    if (put < 0 || static_cast<std::uint64_t>(put) != pending_) failed_write(put < 0 ? errno : 0);
    at_ += static_cast<off_t>(pending_);
    pending_ = 0;
    pieces_.clear();
    if (static_cast<std::uint64_t>(at_ - written_back_) >= pace_.writeback_bytes) start_writeback();
  }

 private:
  // A write that failed or came short because the mapping ran past the
  // end of a file cut short is the file's failure, not the disk's.
  [[noreturn]] void failed_write(int err) {
    const off_t now = files_.size(source_.fd);
    if (now >= 0 && static_cast<std::uint64_t>(now) < source_bytes_) fail_ended_early(source_.name);
    if (err != 0) fail_errno(err, "cannot write " + out_.name);
    fail(code::disk_full, "cannot write all of " + out_.name);
  }
  void start_writeback() {
    if (files_.start_writeback(out_.fd, written_back_, at_ - written_back_) < 0)
      fail_errno(errno, "cannot write " + out_.name + " to disk");
    written_back_ = at_;
  }

  FileSystem& files_;
  const OpenFile& source_;
  std::uint64_t source_bytes_;
  const OpenFile& out_;
  CopyPace pace_;
  off_t at_ = 0;
  off_t written_back_ = 0;
  std::uint64_t pending_ = 0;
  std::vector<iovec> pieces_;
};

}  // namespace

void fail_ended_early(const std::string& name) {
  fail(code::input_past_end, name + " ended while it was being sorted");
}

void read_records(FileSystem& files, const OpenFile& from, unsigned char* to, std::uint64_t first,
                  std::uint64_t count) {
  const std::uint64_t n = count * kRecordBytes;
  const ssize_t got = files.pread(from.fd, to, n, offset_of(first));
  if (got < 0) fail_errno(errno, "cannot read " + from.name);
  if (static_cast<std::uint64_t>(got) != n) fail_ended_early(from.name);
}

void copy_in_order(FileSystem& files, const RecordMapping& records, const OpenFile& source, const OpenFile& out,
                   const std::vector<std::uint32_t>& order, CopyPace pace) {
  if (order.empty()) return;
  if (order.size() * kRecordBytes > records.bytes()) fail(code::internal, "the mapping of " + source.name + " is short");
  pace.pieces_per_write = std::max<std::size_t>(pace.pieces_per_write, 1);
  Gather gather(files, source, records.bytes(), out, pace);
  for (const std::uint32_t number : order) gather.add(records.at() + number * kRecordBytes);
  gather.flush();  // what is left to write back is the fsync's, which waits for it all
}

}  // namespace rec
