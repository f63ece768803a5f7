/*
 * Loads the cards of a vdir and translates between a card's text and a record, both ways; writing
 * files is left to the caller. read_vdir yields the cards, card_record turns one into a record,
 * and card_text renders a record, taking over from the old text the lines that unmapped_lines
 * selects. Refusals say that nothing was changed on either side, so reading and converting must
 * come before the sync's first write.
 */
#include "rectool/sync/vdir_cards.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <random>

#include "record/error.hpp"
#include "rectool/commands/importer.hpp"
#include "rectool/formats/import_input.hpp"
#include "rectool/formats/vcard_lines.hpp"
#include "rectool/formats/vcard_mapping.hpp"
#include "rectool/formats/vcard_writer.hpp"
#include "storage/record_identity.hpp"
#include "storage/sync_state.hpp"

namespace rec::tool {
namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  fail(code::permission_denied, path + ": " + why + "; nothing was changed on either side");
}

// The type is tested before the file is read, so a link or a directory gets its own message; a
// Failure while reading is turned into a refusal that names the path. Since refuse does not
// return, the catch needs no return value.
std::string read_card(FileSystem& files, const std::string& path) {
  struct stat st {};
  if (files.path_status(path, st, false) < 0) fail_errno(errno, "cannot read " + path);
  if (S_ISLNK(st.st_mode)) refuse(path, "a link, which the sync does not follow");
  if (!S_ISREG(st.st_mode)) refuse(path, "not a regular file");
  try {
    return read_own_file(files, path);
  } catch (const Failure& f) {
    refuse(path, std::string("cannot be read: ") + f.what());
  }
}

// The first UID line wins, and reading stops there. An empty result means that the card has none,
// and read_vdir then uses the file name.
std::string uid_of(const std::string& path, const std::string& text) {
  ContentLineReader lines(text, path);
  ContentLine line;
  while (lines.next(line))
    if (line.name == "UID") return vcard_unescaped(line.value);
  return {};
}

// The card's lines (each with its folded continuation) whose property the
// template's mapping neither writes nor reads.
std::string unmapped_lines(const Template& t, const std::string& card) {
  const auto mapped = [&](const std::string& name) {
    for (const char* own : {"BEGIN", "END", "VERSION", "UID", "FN", "PRODID", "REV"})
      if (name == own) return true;
    if (name == kKeywordProperty) return true;
    for (const VcardEntry& e : vcard_entries(t))
      if (name == e.property) return true;
    return false;
  };
  // A continuation line begins with a blank or tab and has no name of its own, so it follows the
  // verdict on the line it continues; keeping carries that verdict from one turn to the next.
  std::string kept;
  bool keeping = false;
  size_t at = 0;
  while (at < card.size()) {
    size_t end = card.find('\n', at);
    end = end == std::string::npos ? card.size() : end + 1;
    std::string line = card.substr(at, end - at);
    at = end;
    if (line.empty()) continue;
    if (line[0] != ' ' && line[0] != '\t') {
      // The name ends at the first colon or semicolon and then loses its group:
      // "item1.photo;TYPE=x:..." is looked up as PHOTO.
      std::string name = upper(line.substr(0, line.find_first_of(":;")));
      if (const size_t dot = name.find('.'); dot != std::string::npos) name.erase(0, dot + 1);
      while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.pop_back();
      keeping = !mapped(name);
    }
    if (!keeping) continue;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    kept += line + "\r\n";
  }
  return kept;
}

}  // namespace

std::vector<VdirCard> read_vdir(FileSystem& files, const std::string& vdir) {
  std::vector<VdirCard> cards;
  struct stat st {};
  if (files.path_status(vdir, st, false) < 0) {
    if (errno == ENOENT) return cards;
    fail_errno(errno, "cannot read the vdir " + vdir);
  }
  if (S_ISLNK(st.st_mode)) refuse(vdir, "a link, which the sync does not follow");
  if (!S_ISDIR(st.st_mode)) refuse(vdir, "not a directory");
  std::vector<std::string> names;
  if (files.list(vdir, names) < 0) fail_errno(errno, "cannot read the vdir " + vdir);
  // Sorted, the cards come out in an order that does not depend on the directory, and of two files
  // with one UID the later name is the one refused.
  std::sort(names.begin(), names.end());
  std::map<std::string, std::string> file_of_uid;
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.' || name.size() < 5 || name.substr(name.size() - 4) != ".vcf") continue;
    const std::string path = vdir + "/" + name;
    VdirCard card{name, {}, read_card(files, path), 0};
    card.hash = content_hash(card.text);
    card.uid = uid_of(path, card.text);
    // A card without a UID is known by its file's name, which the sync
    // engine keeps.
    if (card.uid.empty()) card.uid = name.substr(0, name.size() - 4);
    const auto [at, fresh] = file_of_uid.emplace(card.uid, name);
    if (!fresh) refuse(path, "has the UID " + card.uid + " of " + at->second + " too");
    cards.push_back(std::move(card));
  }
  return cards;
}

Record card_record(const Template& t, const std::string& vdir, const VdirCard& card, std::string& notices) {
  const std::string path = vdir + "/" + card.file;
  ImportInput input(card.text);
  ImportedRecords read;
  try {
    read = read_import(t, DataFormat::vcard, input, path);
  } catch (const Failure& f) {
    refuse(path, std::string("cannot be read: ") + f.what());
  }
  // A vdir file stands for one record, so a file with no card or with two is refused before
  // front() is used.
  if (read.count != 1) refuse(path, "holds " + std::to_string(read.count) + " cards, not one");
  notices += read.notices;
  Record r;
  std::copy_n(read.pieces.front().begin(), kRecordSize, r.bytes.begin());
  return r;
}

std::string card_text(const Template& t, const Record& r, const std::string& uid, const std::string& old) {
  // A synced card keeps the UID it was first exchanged with, whatever its
  // keyword becomes.
  std::string card;
  append_vcard(card, t, r.bytes.data(), uid);
  // The old lines go in just before the last END:VCARD, inside the card.
  if (!old.empty()) card.insert(card.rfind("END:VCARD"), unmapped_lines(t, old));
  return card;
}

std::string new_card_uid() {
  static std::random_device device;
  static std::mt19937_64 random(device() ^ (static_cast<std::uint64_t>(device()) << 32));
  return "recmenu-sync-" + hex_of(random()) + hex_of(random());
}

std::string card_file_name(const std::string& uid) {
  std::string name;
  // For example, the UID "a/b:1" gives "a_b_1.vcf": a slash must not reach the path.
  for (const char c : uid) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
  return name + ".vcf";
}

}  // namespace rec::tool
