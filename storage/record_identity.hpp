#pragma once
// Which card each record of a synced record file is, kept through every
// change our programs make. A record is known by the hash of its 945
// bytes, so a sort, a delete or undelete of it or of others and an import
// keep it known without a word; only a rewrite of the record (a save in the
// record view) changes its bytes, and so tells the identities file which
// hash became which. A change by a program that is not ours leaves a hash
// nobody knows: that record is then matched by its contents, which may
// turn its edit into a delete and an add, never into a loss.
//
// The identities file, a hidden name beside the record file, exists only
// once the record file has been synced; without it nothing is kept.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_system.hpp"

namespace rec {

// "QKaddr.dat" gives ".QKaddr.ids"; a name without .dat gets .ids appended.
std::string record_identities_name(const std::string& record_file);
// The sync's state beside it: "QKaddr.dat" gives ".QKaddr.sync".
std::string sync_state_name(const std::string& record_file);

// FNV-1a of the bytes: it tells contents apart, it guards against nobody.
std::uint64_t content_hash(std::string_view bytes);
std::uint64_t record_hash(const unsigned char* bytes);
// 16 hexadecimal digits.
std::string hex_of(std::uint64_t n);

class RecordIdentities {
 public:
  // Of the record file (as spelled); empty when it was never synced.
  static RecordIdentities read(FileSystem& files, const std::string& record_file);
  bool empty() const { return ids_.empty(); }
  // The id of a record with these bytes, taken so that a second record of
  // the same bytes gets the next one; "" for none.
  std::string take(const unsigned char* bytes);
  void add(const unsigned char* bytes, const std::string& id);
  // Replaces the file (by a scratch file), under the caller's data lock.
  void write(FileSystem& files, const std::string& record_file) const;

 private:
  std::multimap<std::uint64_t, std::string> ids_;
};

// For a program that rewrites a record in place: the record that held
// before now holds after, and stays the same card. Called after the
// record's own write, under the same data lock; nothing when the file was
// never synced or the record was not known. A failure here loses no
// record: the sync then matches it by contents.
void keep_record_identity(FileSystem& files, const std::string& record_file, const unsigned char* before,
                          const unsigned char* after);

// A whole hidden file of ours (the identities, the sync's state): "" when
// it does not exist; anything but a file is refused, as the gate refuses it.
std::string read_own_file(FileSystem& files, const std::string& name);

}  // namespace rec
