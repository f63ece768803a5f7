#include "ordered_copy.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "record/error.hpp"
#include "record/record.hpp"
#include "storage/record_reader.hpp"

namespace rec {
namespace {

constexpr std::uint64_t kRecordBytes = kRecordSize;
constexpr std::size_t kMaxPieces = 1024;  // IOV_MAX on Linux

off_t offset_of(std::uint64_t record) { return static_cast<off_t>(record * kRecordBytes); }

// Records written one after another from a place in the output, gathered
// into as few writes as possible: neighbours in memory become one piece.
class Gather {
 public:
  Gather(FileSystem& files, const OpenFile& out, std::uint64_t first) : files_(files), out_(out), at_(offset_of(first)) {
    pieces_.reserve(kMaxPieces);
  }
  void add(const unsigned char* record) {
    if (!pieces_.empty() && static_cast<const unsigned char*>(pieces_.back().iov_base) + pieces_.back().iov_len == record) {
      pieces_.back().iov_len += kRecordBytes;
    } else {
      if (pieces_.size() == kMaxPieces) flush();
      // pwritev only reads through the pointer.
      pieces_.push_back({const_cast<unsigned char*>(record), kRecordBytes});
    }
    pending_ += kRecordBytes;
  }
  void flush() {
    if (pieces_.empty()) return;
    const ssize_t put = files_.pwritev(out_.fd, pieces_.data(), static_cast<int>(pieces_.size()), at_);
    if (put < 0) fail_errno(errno, "cannot write " + out_.name);
    if (static_cast<std::uint64_t>(put) != pending_) fail(code::disk_full, "cannot write all of " + out_.name);
    at_ += static_cast<off_t>(pending_);
    pending_ = 0;
    pieces_.clear();
  }

 private:
  FileSystem& files_;
  const OpenFile& out_;
  off_t at_;
  std::uint64_t pending_ = 0;
  std::vector<iovec> pieces_;
};

}  // namespace

void copy_in_order(FileSystem& files, const OpenFile& source, const OpenFile& out,
                   const std::vector<std::uint32_t>& order, std::size_t bucket_records) {
  const std::uint64_t count = order.size();
  if (count == 0) return;
  const std::uint64_t bucket = std::clamp<std::uint64_t>(bucket_records, 1, count);
  const std::uint64_t buckets = (count + bucket - 1) / bucket;

  std::vector<std::uint32_t> place(count);  // where each record goes
  for (std::uint64_t k = 0; k < count; ++k) place[order[k]] = static_cast<std::uint32_t>(k);

  // Not cleared: every record is read into it before it is written out.
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(bucket * kRecordBytes);
  const auto record_at = [&](std::uint64_t i) { return buffer.get() + i * kRecordBytes; };
  const RecordReader records(files, source.fd, source.name);
  // Pass 1. staged[k]: where, in its bucket's region, the record for place k
  // was put.
  std::vector<std::uint32_t> staged(count);
  std::vector<std::uint32_t> filled(buckets, 0);
  std::vector<std::uint32_t> starts(buckets + 1);
  std::vector<std::uint32_t> by_bucket(bucket);  // the window's records, grouped by bucket
  for (std::uint64_t first = 0; first < count; first += bucket) {
    const std::uint64_t n = std::min(bucket, count - first);
    records.read_records(record_at(0), first, n);
    std::fill(starts.begin(), starts.end(), 0);
    for (std::uint64_t i = 0; i < n; ++i) ++starts[place[first + i] / bucket + 1];
    for (std::uint64_t b = 0; b < buckets; ++b) starts[b + 1] += starts[b];
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::uint64_t i = 0; i < n; ++i) by_bucket[next[place[first + i] / bucket]++] = static_cast<std::uint32_t>(i);
    for (std::uint64_t b = 0; b < buckets; ++b) {
      if (starts[b] == starts[b + 1]) continue;
      Gather gather(files, out, b * bucket + filled[b]);
      for (std::uint32_t j = starts[b]; j < starts[b + 1]; ++j) {
        const std::uint32_t i = by_bucket[j];
        staged[place[first + i]] = filled[b]++;
        gather.add(record_at(i));
      }
      gather.flush();
    }
  }

  // Pass 2, reading back what pass 1 wrote.
  const RecordReader staged_records(files, out.fd, out.name);
  for (std::uint64_t b = 0; b < buckets; ++b) {
    const std::uint64_t first = b * bucket, n = std::min(bucket, count - first);
    bool in_order = true;
    for (std::uint64_t j = 0; j < n && in_order; ++j) in_order = staged[first + j] == j;
    if (in_order) continue;
    staged_records.read_records(record_at(0), first, n);
    Gather gather(files, out, first);
    for (std::uint64_t j = 0; j < n; ++j) gather.add(record_at(staged[first + j]));
    gather.flush();
  }
}

}  // namespace rec
