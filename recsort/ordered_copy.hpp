#pragma once
// The copy at the heart of the sort: every record of the record file written
// into the scratch file at its place in the sorted order, in one pass.
//
// The records are gathered straight out of a read-only mapping of the record
// file (the page cache the kernel's own copy would read as well) into
// writes of up to 1,024 pieces and 8 MB each, neighbours in the file
// becoming one piece; nothing of a record passes through memory of ours. Writing back to
// the disk is started every 8 MB behind the copy, so that the fsync of the
// commit finds most of the file on its way already instead of all of it.
//
// A file cut short meanwhile fails a write (EFAULT: the kernel finds the
// mapped page gone), reported as the failure of a file that shrank before
// anything replaces the record file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/file_system.hpp"
#include "storage/record_reader.hpp"
#include "storage/scratch_file.hpp"

namespace rec {

// How the copy hands its bytes to the kernel.
struct CopyPace {
  std::size_t pieces_per_write = 1024;  // IOV_MAX on Linux
  std::uint64_t writeback_bytes = std::uint64_t{8} << 20;
};

// order[k] is the number (from 0) of the record that goes to place k.
// Fails, with the output in an unknown state, on any file failure and when
// the mapped file ends early.
void copy_in_order(FileSystem& files, const RecordMapping& records, const ScratchFile& out,
                   const std::vector<std::uint32_t>& order, CopyPace pace = {});

}  // namespace rec
