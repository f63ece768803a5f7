#include "record_sorter.hpp"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "error.hpp"
#include "file_names.hpp"
#include "record.hpp"
#include "sort_key.hpp"

namespace rec {
namespace {

struct Entry {
  std::uint64_t prefix;  // the key's first 8 bytes, big-endian: most comparisons end here
  SortKey key;
  std::uint32_t number;  // from 0, in the record file as it was
};

Entry entry_of(const unsigned char* record, std::uint32_t number) {
  Entry e{0, sort_key_of(record), number};
  for (std::size_t i = 0; i < 8; ++i) e.prefix = e.prefix << 8 | e.key[i];
  return e;
}

bool entry_less(const Entry& a, const Entry& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return std::memcmp(a.key.data() + 8, b.key.data() + 8, a.key.size() - 8) < 0;
}

constexpr std::uint64_t kRecordBytes = kRecordSize;

std::size_t at_least_one(std::size_t n) { return n == 0 ? 1 : n; }

// Memory for records, written before it is read, so not cleared first.
// Large buffers ask for huge pages: faulting in 48 MB of small pages costs
// as much time as copying the records into them.
class Buffer {
 public:
  explicit Buffer(std::uint64_t records) : size_(std::max<std::uint64_t>(records * kRecordBytes, 1)) {
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, size_, MADV_HUGEPAGE);  // only a hint: without it, small pages do
    bytes_ = static_cast<unsigned char*>(p);
  }
  ~Buffer() { ::munmap(bytes_, size_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  unsigned char* at(std::uint64_t record) { return bytes_ + record * kRecordBytes; }

 private:
  std::size_t size_;
  unsigned char* bytes_;
};

}  // namespace

RecordSorter::RecordSorter(FileSystem& files, const std::string& record_file_name, SortBuffers buffers)
    : files_(files), buffers_(buffers) {
  buffers_.chunk_records = at_least_one(buffers_.chunk_records);
  buffers_.batch_records = at_least_one(buffers_.batch_records);
  record_name_ = resolve_name(files_, record_file_name);
  source_ = open_file(record_name_, O_RDWR | O_CREAT);
  try {
    scratch_.emplace(files_, record_name_, resolve_name(files_, kScratchFileName));
  } catch (...) {
    files_.close(source_);
    throw;
  }
}

RecordSorter::~RecordSorter() {
  if (source_ >= 0) files_.close(source_);
}

int RecordSorter::open_file(const std::string& name, int flags) {
  const int fd = files_.open(name, flags, 0666);
  if (fd < 0) fail_errno(errno, "cannot open " + name);
  return fd;
}

void RecordSorter::close_file(int& fd, const std::string& name) {
  const int f = fd;
  fd = -1;
  if (files_.close(f) < 0) fail_errno(errno, "cannot close " + name);
}

// The record file must not change under the sort: a short read is a failure.
void RecordSorter::read_exactly(unsigned char* to, std::uint64_t records, std::uint64_t first) {
  const std::uint64_t n = records * kRecordBytes;
  const ssize_t got = files_.pread(source_, to, n, static_cast<off_t>(first * kRecordBytes));
  if (got < 0) fail_errno(errno, "cannot read " + record_name_);
  if (static_cast<std::uint64_t>(got) != n) fail(code::input_past_end, record_name_ + " ended while it was being sorted");
}

void RecordSorter::write_exactly(const unsigned char* from, std::uint64_t records, std::uint64_t first) {
  scratch_->write(from, records * kRecordBytes, static_cast<off_t>(first * kRecordBytes));
}

std::vector<std::uint32_t> RecordSorter::sorted_order(std::uint64_t count) {
  std::vector<Entry> entries(count);
  Buffer chunk(std::min<std::uint64_t>(buffers_.chunk_records, count));
  for (std::uint64_t first = 0; first < count; first += buffers_.chunk_records) {
    const std::uint64_t n = std::min<std::uint64_t>(buffers_.chunk_records, count - first);
    read_exactly(chunk.at(0), n, first);
    for (std::uint64_t i = 0; i < n; ++i) entries[first + i] = entry_of(chunk.at(i), static_cast<std::uint32_t>(first + i));
  }
  std::stable_sort(entries.begin(), entries.end(), entry_less);
  std::vector<std::uint32_t> order(count);
  for (std::uint64_t k = 0; k < count; ++k) order[k] = entries[k].number;
  return order;
}

// Each batch of the output gathered from one scan of the record file, in
// small reads; chunks that hold nothing for the batch are not read.
void RecordSorter::copy_by_scans(std::vector<std::uint32_t> order) {
  const std::uint64_t count = order.size();
  std::vector<std::uint32_t> place(count);  // where each record goes
  for (std::uint64_t k = 0; k < count; ++k) place[order[k]] = static_cast<std::uint32_t>(k);
  std::vector<std::uint32_t>().swap(order);

  const std::uint64_t chunk_records = std::min<std::uint64_t>(buffers_.chunk_records, count);
  const std::uint64_t batch_records = std::min<std::uint64_t>(buffers_.batch_records, count);
  Buffer chunk(chunk_records), batch(batch_records);
  for (std::uint64_t first = 0; first < count; first += batch_records) {
    const std::uint64_t n = std::min(batch_records, count - first);
    const auto in_batch = [&](std::uint32_t p) { return p - first < n; };  // unsigned: below first wraps round
    for (std::uint64_t from = 0; from < count; from += chunk_records) {
      const std::uint64_t m = std::min(chunk_records, count - from);
      const std::uint32_t* places = place.data() + from;
      if (std::none_of(places, places + m, in_batch)) continue;
      read_exactly(chunk.at(0), m, from);
      for (std::uint64_t i = 0; i < m; ++i)
        if (in_batch(place[from + i])) std::memcpy(batch.at(place[from + i] - first), chunk.at(i), kRecordBytes);
    }
    write_exactly(batch.at(0), n, first);
  }
}

// Each batch of the output read record by record, in file order within the
// batch, records that stay neighbours (all of them, in a sorted file) in one read.
void RecordSorter::copy_by_reads(const std::vector<std::uint32_t>& order) {
  const std::uint64_t count = order.size();
  const std::uint64_t batch_records = std::min<std::uint64_t>(buffers_.batch_records, count);
  Buffer batch(batch_records);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> wanted;  // record number, place in the batch
  wanted.reserve(batch_records);
  for (std::uint64_t first = 0; first < count; first += batch_records) {
    const std::uint64_t n = std::min(batch_records, count - first);
    wanted.clear();
    for (std::uint64_t i = 0; i < n; ++i) wanted.emplace_back(order[first + i], static_cast<std::uint32_t>(i));
    std::sort(wanted.begin(), wanted.end());
    for (std::size_t i = 0; i < wanted.size();) {
      std::size_t j = i + 1;
      while (j < wanted.size() && wanted[j].first == wanted[j - 1].first + 1 && wanted[j].second == wanted[j - 1].second + 1)
        ++j;
      read_exactly(batch.at(wanted[i].second), j - i, wanted[i].first);
      i = j;
    }
    write_exactly(batch.at(0), n, first);
  }
}

void RecordSorter::sort() {
  if (source_ < 0 || !scratch_) fail(code::internal, "the sort has already run");
  const off_t size = files_.size(source_);
  if (size < 0) fail_errno(errno, "cannot read the size of " + record_name_);
  const std::uint64_t count = static_cast<std::uint64_t>(size) / kRecordBytes;
  if (count > UINT32_MAX) fail(code::out_of_memory, record_name_ + " holds too many records to sort");

  std::vector<std::uint32_t> order = sorted_order(count);
  const std::uint64_t batches = (count + buffers_.batch_records - 1) / buffers_.batch_records;
  if (batches <= buffers_.max_scans) copy_by_scans(std::move(order));
  else copy_by_reads(order);

  close_file(source_, record_name_);
  scratch_->commit();
  scratch_.reset();
}

}  // namespace rec
