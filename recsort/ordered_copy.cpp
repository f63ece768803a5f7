#include "ordered_copy.hpp"

#include <algorithm>
#include <cerrno>

#include "record/error.hpp"
#include "record/record.hpp"
#include "storage/record_reader.hpp"
#include "storage/scratch_file.hpp"

namespace rec {
namespace {

constexpr std::uint64_t kRecordBytes = kRecordSize;

// Records written one after another from the start of the output, gathered
// into as few writes as the pace allows, with writing back to the disk
// started behind them.
class Gather {
 public:
  Gather(FileSystem& files, const RecordReader& source, const ScratchFile& out, CopyPace pace)
      : files_(files), source_(source), out_(out), pace_(pace) {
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
    // Records in file order merge into one piece: the write is cut at the
    // writeback step all the same, or nothing would be on its way early.
    if (pending_ >= pace_.writeback_bytes) flush();
  }
  void flush() {
    if (pieces_.empty()) return;
    const ssize_t put = files_.pwritev(out_.fd(), pieces_.data(), static_cast<int>(pieces_.size()), at_);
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
    if (source_.shrank()) fail_shrank(source_.name());
    // The kernel could not read a mapped page that is still there.
    if (err == EFAULT) fail(code::device_error, "cannot read " + source_.name());
    if (err != 0) fail_errno(err, "cannot write " + out_.name());
    fail(code::disk_full, "cannot write all of " + out_.name());
  }
  void start_writeback() {
    if (files_.start_writeback(out_.fd(), written_back_, at_ - written_back_) < 0)
      fail_errno(errno, "cannot write " + out_.name() + " to disk");
    written_back_ = at_;
  }

  FileSystem& files_;
  const RecordReader& source_;
  const ScratchFile& out_;
  CopyPace pace_;
  off_t at_ = 0;
  off_t written_back_ = 0;
  std::uint64_t pending_ = 0;
  std::vector<iovec> pieces_;
};

}  // namespace

void copy_in_order(FileSystem& files, const RecordMapping& records, const ScratchFile& out,
                   const std::vector<std::uint32_t>& order, CopyPace pace) {
  if (order.empty()) return;
  pace.pieces_per_write = std::max<std::size_t>(pace.pieces_per_write, 1);
  Gather gather(files, records.reader(), out, pace);
  for (const std::uint32_t number : order) gather.add(records.record(number));
  gather.flush();  // what is left to write back is the fsync's, which waits for it all
}

}  // namespace rec
