#pragma once
// The copy at the heart of the sort: every record of the record file written
// into the scratch file at its place in the sorted order.
//
// Records in random order cannot be gathered into a contiguous output in one
// go without either holding the whole file (a mapping of it counts as much
// as a buffer) or one system call per record, which costs more than the
// copying. The copy is therefore made in two passes through one buffer of a
// bucket's size:
//  1. the record file is read once, a bucket's worth at a time, and each
//     record is appended to the region of the output that holds its bucket
//     (the bucket being the stretch of the sorted order it falls in), so
//     each region ends up holding its records in file order;
//  2. each region is read back and written over itself in sorted order, in
//     one gathering write per 1,024 runs. A region already in order, as all
//     of them are in a sorted file, is left as it is.
// Both passes move whole runs of records, so the time grows with the number
// of records and the memory stays at one bucket whatever the file's size.
//
// The record file is only ever read through RecordReader: a file cut short
// meanwhile is reported as a failure before anything replaces it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/file_system.hpp"

namespace rec {

// One open file and the name it is reported by.
struct OpenFile {
  int fd;
  std::string name;
};

// A bucket of 8 MB: large enough that the first pass writes long runs into
// each bucket, small enough that its fresh pages cost little to set up.
inline constexpr std::size_t kBucketRecords = 8876;

// order[k] is the number (from 0) of the record that goes to place k; out
// must be open for reading and writing. Fails, with the output in an
// unknown state, on any file failure and when source ends early.
void copy_in_order(FileSystem& files, const OpenFile& source, const OpenFile& out,
                   const std::vector<std::uint32_t>& order, std::size_t bucket_records = kBucketRecords);

}  // namespace rec
