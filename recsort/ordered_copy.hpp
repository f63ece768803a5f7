#pragma once
// The copy at the heart of the sort: every record of the record file written
// into the scratch file at its place in the sorted order, in one pass.
//
// The records are gathered straight out of a read-only mapping of the record
// file (the page cache the kernel's own copy would read as well) into
// writes of up to 1,024 pieces each, neighbours in the file becoming one
// piece; nothing of a record passes through memory of ours. Writing back to
// the disk is started every 8 MB behind the copy, so that the fsync of the
// commit finds most of the file on its way already instead of all of it.
//
// The keys are read with pread, never through the mapping, so a file cut
// short meanwhile is a short read or a failed write (EFAULT), reported as a
// failure before anything replaces the record file: no SIGBUS can arise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file_system.hpp"
#include "record_mapping.hpp"

namespace rec {

// One open file and the name it is reported by.
struct OpenFile {
  int fd;
  std::string name;
};

// Reads records [first, first + count) of a file that must hold them all:
// a short read is a failure.
void read_records(FileSystem& files, const OpenFile& from, unsigned char* to, std::uint64_t first,
                  std::uint64_t count);

// The failure for a record file that became shorter while it was sorted.
[[noreturn]] void fail_ended_early(const std::string& name);

// How the copy hands its bytes to the kernel.
struct CopyPace {
  std::size_t pieces_per_write = 1024;  // IOV_MAX on Linux
  std::uint64_t writeback_bytes = std::uint64_t{8} << 20;
};

// order[k] is the number (from 0) of the record that goes to place k;
// records maps source, whose size is looked at again when a write fails.
// Fails, with the output in an unknown state, on any file failure and when
// the source ends early.
void copy_in_order(FileSystem& files, const RecordMapping& records, const OpenFile& source, const OpenFile& out,
                   const std::vector<std::uint32_t>& order, CopyPace pace = {});

}  // namespace rec
