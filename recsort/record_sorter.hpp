#pragma once
// Sorting a record file by keyword in one rewrite. Only the keys and the
// record numbers are held in memory; the records are copied in sorted order
// into the scratch file (ordered_copy.hpp), which then replaces the record
// file by one rename, so the record file always holds either all the old
// records or all the sorted ones. Equal keys keep their order; a trailing piece shorter than a
// record is dropped.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/file_system.hpp"
#include "ordered_copy.hpp"
#include "storage/record_reader.hpp"
#include "storage/scratch_file.hpp"

namespace rec {

inline constexpr const char* kScratchFileName = kSortScratchName;

class RecordSorter {
 public:
  // Opens the record file (created empty when absent) and makes the scratch
  // file fresh (a leftover from an interrupted sort is removed first). Both
  // names are resolved without regard to case. The caller holds the data
  // directory's lock for the life of the sorter.
  RecordSorter(FileSystem& files, const std::string& record_file_name, CopyPace pace = {});
  ~RecordSorter();
  RecordSorter(const RecordSorter&) = delete;
  RecordSorter& operator=(const RecordSorter&) = delete;

  const std::string& record_file() const { return record_name_; }

  // Writes the sorted records to the scratch file, makes them durable and
  // renames the scratch file over the record file. Any failure leaves the
  // record file as it was (or, after the rename, sorted) and no scratch
  // file behind, so a full disk is not left full.
  void sort();

 private:
  int open_file(const std::string& name, int flags);
  void close_file(int& fd, const std::string& name);
  // The record numbers (from 0) in sorted order, their keys read through
  // the mapping.
  std::vector<std::uint32_t> sorted_order(const RecordMapping& records);
  // Fails unless the record file is still the one, of the size and the
  // last change, that it was when its keys were read.
  void check_unchanged(const struct stat& before);

  FileSystem& files_;
  std::string record_name_;
  CopyPace pace_;
  int source_ = -1;
  std::optional<ScratchFile> scratch_;
};

}  // namespace rec
