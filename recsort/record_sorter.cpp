#include "record_sorter.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "record/error.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"
#include "record/record.hpp"
#include "storage/record_reader.hpp"
#include "record/sort_key.hpp"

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

}  // namespace

RecordSorter::RecordSorter(FileSystem& files, const std::string& record_file_name, CopyPace pace)
    : files_(files), pace_(pace) {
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
  const int fd = open_data_file(files_, name, flags);
  if (fd < 0) fail_errno(errno, "cannot open " + name);
  return fd;
}

void RecordSorter::close_file(int& fd, const std::string& name) {
  const int f = fd;
  fd = -1;
  if (files_.close(f) < 0) fail_errno(errno, "cannot close " + name);
}

std::vector<std::uint32_t> RecordSorter::sorted_order(const RecordMapping& records) {
  const std::uint64_t count = records.count();
  std::vector<Entry> entries(count);
  {
    std::vector<unsigned char> keywords(count * kKeywordWidth);
    records.heads(keywords.data(), kKeywordWidth);
    for (std::uint64_t i = 0; i < count; ++i)
      entries[i] = entry_of(keywords.data() + i * kKeywordWidth, static_cast<std::uint32_t>(i));
  }
  std::stable_sort(entries.begin(), entries.end(), entry_less);
  std::vector<std::uint32_t> order(count);
  for (std::uint64_t k = 0; k < count; ++k) order[k] = entries[k].number;
  return order;
}

void RecordSorter::sort() {
  if (source_ < 0 || !scratch_) fail(code::internal, "the sort has already run");
  struct stat before {};
  if (files_.status(source_, before) < 0) fail_errno(errno, "cannot read the size of " + record_name_);
  const RecordReader records(files_, source_, record_name_);
  if (static_cast<std::uint64_t>(records.count()) > UINT32_MAX)
    fail(code::out_of_memory, record_name_ + " holds too many records to sort");

  RecordMapping mapping(records);
  copy_in_order(files_, mapping, *scratch_, sorted_order(mapping), pace_);
  mapping.release();

  scratch_->commit([&] { check_unchanged(before); });
  scratch_.reset();
  close_file(source_, record_name_);
}

// The lock keeps our own programs out, but not one that ignores it: a
// record file cut, grown, written or replaced since its keys were read
// would lose what the other program did, or bring back what it removed.
// One look at the name, so that no change can slip in between two looks.
void RecordSorter::check_unchanged(const struct stat& before) {
  struct stat now {};
  if (files_.path_status(scratch_->replaces(), now, true) < 0) fail_errno(errno, "cannot read " + record_name_);
  if (now.st_dev != before.st_dev || now.st_ino != before.st_ino)
    fail(code::internal, record_name_ + " was replaced while it was being sorted");
  if (now.st_size < before.st_size) fail_shrank(record_name_);
  if (now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
    fail(code::internal, record_name_ + " was written to while it was being sorted");
}

}  // namespace rec
