#pragma once
// Sorting a record file by keyword in one rewrite. Only the keys and the
// record numbers are held in memory; the records are copied in sorted order
// into the scratch file, which then replaces the record file by one rename,
// so the record file always holds either all the old records or all the
// sorted ones. Equal keys keep their order; a trailing piece shorter than a
// record is dropped.
#include <cstddef>
#include <string>

#include "file_system.hpp"

namespace rec {

inline constexpr const char* kScratchFileName = "temp.dat";

class RecordSorter {
 public:
  // Records copied per batch; the copy buffer holds one batch.
  static constexpr std::size_t kBatchRecords = 16384;

  // Opens the record file (created empty when absent) and the scratch file
  // (emptied: a leftover from an interrupted sort adds nothing). Both names
  // are resolved without regard to case.
  RecordSorter(FileSystem& files, const std::string& record_file_name, std::size_t batch_records = kBatchRecords);
  ~RecordSorter();
  RecordSorter(const RecordSorter&) = delete;
  RecordSorter& operator=(const RecordSorter&) = delete;

  const std::string& record_file() const { return record_name_; }

  // Writes the sorted records to the scratch file, makes them durable and
  // renames the scratch file over the record file. Any failure leaves the
  // record file as it was (or, after the rename, sorted).
  void sort();

 private:
  int open_file(const std::string& name, int flags);
  void close_file(int& fd, const std::string& name);
  void sync_directory();

  FileSystem& files_;
  std::string record_name_;
  std::string scratch_name_;
  std::size_t batch_records_;
  int source_ = -1;
  int scratch_ = -1;
};

}  // namespace rec
