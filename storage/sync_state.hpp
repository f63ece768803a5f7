#pragma once
// The sync's state beside the record file (a hidden name): the vdir it is
// synced with and, for each card, its UID, its file, the hash of the card's
// bytes as last exchanged (an unchanged card is then not read again) and
// the record both sides held then, against which the next sync merges.
#include <cstdint>
#include <string>
#include <vector>

#include "record/record.hpp"
#include "storage/file_system.hpp"

namespace rec {

struct SyncEntry {
  std::string uid;
  std::string file;  // the card's name in the vdir
  std::uint64_t card_hash = 0;
  Record base;
};

struct SyncState {
  std::string vdir;  // as resolved; "" before the first sync
  std::vector<SyncEntry> entries;
};

// The state of the record file (as spelled); empty when never synced. One
// that cannot be read is refused, naming it: without it every card would
// look new.
SyncState read_sync_state(FileSystem& files, const std::string& record_file);
// Replaces it by a scratch file, under the caller's data lock.
void write_sync_state(FileSystem& files, const std::string& record_file, const SyncState& state);

}  // namespace rec
