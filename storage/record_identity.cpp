/*
 * Ties the hash of a record's bytes to its id in a hidden text file: a header line, then lines of
 * 16 hexadecimal digits, a blank and the id. read() loads the lines into a multimap, take() and
 * add() change that in memory, and write() replaces the whole file with it. One data lock must
 * therefore span the read and the write, or ids written in between are lost. keep_record_identity
 * runs this sequence for one rewritten record.
 */
#include "storage/record_identity.hpp"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "record/error.hpp"
#include "record/record.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"
#include "storage/scratch_file.hpp"

namespace rec {
namespace {

// read() wants this line whole, newline included: after any change to it, existing identities
// files read as empty.
constexpr std::string_view kHeader = "recmenu record identities 1\n";

std::string hidden_beside(const std::string& record_file, const std::string& extension) {
  const std::string base = base_of(record_file);
  // "QKADDR.DAT" has 10 characters, so its extension starts at 6 and ".QKADDR" is left to extend.
  // A name under four characters cannot end in .dat and is not cut.
  const size_t dot = base.size() >= 4 ? base.size() - 4 : std::string::npos;
  const bool dat = dot != std::string::npos && same_name_ignoring_case(base.substr(dot), ".dat");
  return "." + (dat ? base.substr(0, dot) : base) + extension;
}

}  // namespace

std::string record_identities_name(const std::string& record_file) { return hidden_beside(record_file, ".ids"); }
std::string sync_state_name(const std::string& record_file) { return hidden_beside(record_file, ".sync"); }

std::uint64_t content_hash(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  // Without the cast a byte above 127 could be sign-extended, giving hashes that match none of the
  // stored ones. The product wraps at 64 bits by design of the hash.
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

std::uint64_t record_hash(const unsigned char* bytes) {
  return content_hash({reinterpret_cast<const char*>(bytes), kRecordSize});
}

std::string hex_of(std::uint64_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // Filled from the right: 0x1f puts f at 15 and 1 at 14, and the zeros before them stay. read()
  // relies on this fixed width.
  for (int i = 15; i >= 0; --i, n >>= 4) out[static_cast<size_t>(i)] = kHex[n & 15];
  return out;
}

std::string read_own_file(FileSystem& files, const std::string& name) {
  const int fd = open_data_file(files, name, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    fail_errno(errno, "cannot open " + name);
  }
  std::string text;
  char buffer[65536];
  int err = 0;
  for (;;) {
    const ssize_t n = files.pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    // Kept over the close, which may change errno; the file is closed before the failure is
    // thrown.
    if (n < 0) err = errno;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  files.close(fd);
  if (err != 0) fail_errno(err, "cannot read " + name);
  return text;
}

RecordIdentities RecordIdentities::read(FileSystem& files, const std::string& record_file) {
  RecordIdentities r;
  const std::string text = read_own_file(files, record_identities_name(record_file));
  // Anything else is not ours to trust: every record is then matched by
  // its contents.
  if (!std::string_view(text).starts_with(kHeader)) return r;
  size_t at = kHeader.size();
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    // A last line without its newline may be cut short, so its id is not taken.
    if (end == std::string::npos) break;
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    const size_t blank = line.find(' ');
    // The blank must follow exactly 16 digits, with at least one character of id after it.
    if (blank != 16 || line.size() <= 17) continue;
    std::uint64_t h = 0;
    // The parse must use up all 16 characters: a "g" among them stops it early and the line is
    // skipped.
    if (std::from_chars(line.data(), line.data() + 16, h, 16).ptr != line.data() + 16) continue;
    r.ids_.emplace(h, std::string(line.substr(17)));
  }
  return r;
}

std::string RecordIdentities::take(const unsigned char* bytes) {
  const auto it = ids_.find(record_hash(bytes));
  if (it == ids_.end()) return {};
  std::string id = it->second;
  // Erasing by iterator removes this one entry; erasing by hash would drop the ids of identical
  // records too.
  ids_.erase(it);
  return id;
}

void RecordIdentities::add(const unsigned char* bytes, const std::string& id) { ids_.emplace(record_hash(bytes), id); }

void RecordIdentities::write(FileSystem& files, const std::string& record_file) const {
  std::string text(kHeader);
  for (const auto& [h, id] : ids_) text.append(hex_of(h)).append(" ").append(id).append("\n");
  write_file_atomically(files, record_identities_name(record_file), text);
}

void keep_record_identity(FileSystem& files, const std::string& record_file, const unsigned char* before,
                          const unsigned char* after) {
  try {
    RecordIdentities ids = RecordIdentities::read(files, record_file);
    // Returning here also keeps a file from being created for records that were never synced.
    if (ids.empty()) return;
    // Taken before the new hash is added, so the id ends up under one hash only, even when before
    // and after are the same bytes.
    const std::string id = ids.take(before);
    if (id.empty()) return;
    ids.add(after, id);
    ids.write(files, record_file);
  } catch (const Failure&) {
    // The record itself is written: without its identity the sync matches
    // it by contents, and loses nothing.
  }
}

}  // namespace rec
