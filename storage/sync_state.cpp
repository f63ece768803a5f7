/*
 * Converts a SyncState to line-based text and back. After a fixed header comes a vdir line, then
 * one card line per entry whose fields are parted by single blanks, so the reader can split at
 * blanks and line ends only because the writer escapes both inside names. The reader is strict: a
 * line it can't parse is refused with its number, not skipped. Empty text gives an empty state.
 */
#include "storage/sync_state.hpp"

#include <charconv>
#include <string_view>

#include "record/error.hpp"
#include "storage/record_identity.hpp"
#include "storage/scratch_file.hpp"

namespace rec {
namespace {

constexpr std::string_view kHeader = "recmenu sync state 1\n";
constexpr char kHex[] = "0123456789abcdef";

// UIDs and file names are the peers' own and may hold any byte: the
// blanks and line ends that divide the file are written as %XX.
std::string escaped(const std::string& s) {
  std::string out;
  for (const char ch : s) {
    // Where char is signed, a byte from 0x80 up would be negative and the shift below would index
    // outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    // The blank in "a b" is 0x20, digits 2 and 0, giving "a%20b". The percent sign is escaped too,
    // or a name holding "%20" itself would come back changed.
    if (c <= ' ' || c == '%' || c >= 0x7F) out += '%', out += kHex[c >> 4], out += kHex[c & 15];
    else out += static_cast<char>(c);
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool unescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside s: "%41" passes with i = 0 and size 3, while "%4" is refused.
    if (i + 2 >= s.size()) return false;
    const int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool hex_bytes(std::string_view s, unsigned char* out, size_t n) {
  // The exact length is required before anything is stored, so out never gets more than its n
  // bytes.
  if (s.size() != 2 * n) return false;
  for (size_t i = 0; i < n; ++i) {
    const int hi = hex_digit(s[2 * i]), lo = hex_digit(s[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return true;
}

// The next blank-separated word of line, from at on.
std::string_view word(std::string_view line, size_t& at) {
  const size_t end = std::min(line.find(' ', at), line.size());
  const std::string_view w = line.substr(at, end - at);
  at = end + 1;
  return w;
}

bool parse_entry(std::string_view line, SyncEntry& e) {
  size_t at = 0;
  if (word(line, at) != "card") return false;
  if (!unescape(word(line, at), e.uid) || e.uid.empty() || !unescape(word(line, at), e.file) || e.file.empty())
    return false;
  const std::string_view hash = word(line, at);
  if (std::from_chars(hash.data(), hash.data() + hash.size(), e.card_hash, 16).ptr != hash.data() + hash.size())
    return false;
  // When the hash was the line's last word, at is one past the size and substr would throw, so the
  // bound is tested first.
  return at <= line.size() && hex_bytes(line.substr(at), e.base.bytes.data(), kRecordSize);
}

}  // namespace

SyncState read_sync_state(FileSystem& files, const std::string& record_file) {
  const std::string name = sync_state_name(record_file);
  const std::string text = read_own_file(files, name);
  SyncState state;
  if (text.empty()) return state;
  long line_number = 1;
  const auto refuse = [&] {
    fail(code::type_mismatch, name + ":" + std::to_string(line_number) +
                                    ": not a sync state rectool wrote; nothing was changed (remove it to sync "
                                    "afresh, which pairs records and cards by their contents)");
  };
  if (!std::string_view(text).starts_with(kHeader)) refuse();
  size_t at = kHeader.size();
  while (at < text.size()) {
    ++line_number;
    const size_t end = text.find('\n', at);
    // The writer ends each line with a newline, so a last line without one means the text was cut
    // short.
    if (end == std::string::npos) refuse();
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (line.starts_with("vdir ")) {
      if (!unescape(line.substr(5), state.vdir)) refuse();
      continue;
    }
    SyncEntry e;
    if (!parse_entry(line, e)) refuse();
    state.entries.push_back(std::move(e));
  }
  return state;
}

void write_sync_state(FileSystem& files, const std::string& record_file, const SyncState& state) {
  std::string text(kHeader);
  text.append("vdir ").append(escaped(state.vdir)).append("\n");
  for (const SyncEntry& e : state.entries) {
    text.append("card ").append(escaped(e.uid)).append(" ").append(escaped(e.file)).append(" ");
    text.append(hex_of(e.card_hash)).append(" ");
    for (const unsigned char b : e.base.bytes) text += kHex[b >> 4], text += kHex[b & 15];
    text += '\n';
  }
  write_file_atomically(files, sync_state_name(record_file), text);
}

}  // namespace rec
