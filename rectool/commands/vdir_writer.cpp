/*
 * Brings a directory of vCard files into line with a record file. One pass over the records writes
 * the selected cards that differ from what is on disk and gathers the UIDs of the whole file. A
 * second pass over the directory then removes this template's cards whose UID was not gathered, so
 * it depends on the first having run to its end.
 */
#include "rectool/commands/vdir_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <unordered_set>
#include <vector>

#include "record/error.hpp"
#include "storage/output_guard.hpp"
#include "storage/scratch_file.hpp"
#include "rectool/formats/vcard_writer.hpp"

namespace rec::tool {
namespace {

constexpr std::string_view kExtension = ".vcf";

// Whether the regular file at path holds exactly text; false when it is
// missing or differs.
bool holds(FileSystem& files, const std::string& path, std::string_view text) {
  // A symbolic link fails to open here and so counts as different, as does an unreadable file; the
  // caller then goes on to write the card.
  const int fd = files.open(path, O_RDONLY | O_NOFOLLOW, 0);
  if (fd < 0) return false;
  struct stat st {};
  // The size is compared first, so a file of another length is not read at all. A short read also
  // makes the answer false, which costs no more than a rewrite.
  bool same = files.status(fd, st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == text.size();
  if (same) {
    std::string bytes(text.size(), '\0');
    same = files.pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) && bytes == text;
  }
  files.close(fd);
  return same;
}

void make_directory(FileSystem& files, const std::string& dir) {
  struct stat st {};
  if (files.path_status(dir, st, true) == 0) {
    if (!S_ISDIR(st.st_mode)) fail_errno(ENOTDIR, "cannot write the cards into " + dir);
    return;
  }
  // EEXIST is accepted because another process may make the directory between the status call and
  // this one.
  if (errno != ENOENT || (files.make_directory(dir, 0777) < 0 && errno != EEXIST))
    fail_errno(errno, "cannot make the directory " + dir);
}

}  // namespace

VdirOutcome write_vdir(FileSystem& files, const Template& t, const RecordReader& source,
                       const RecordSelection& selected, const std::string& dir) {
  make_directory(files, dir);
  VdirOutcome outcome;
  CardUids uids(t);
  std::unordered_set<std::string> in_file;
  std::string card;
  source.for_each_record([&](long, const unsigned char* bytes) {
    std::string uid = uids.next(bytes);
    if (selected(bytes)) {
      card.clear();
      append_vcard(card, t, bytes, uid);
      const std::string path = dir + "/" + uid + std::string(kExtension);
      if (holds(files, path, card)) {
        ++outcome.unchanged;
      } else {
        // A link planted under a card's name must not lead into the data.
        refuse_output_over_own_files(files, path);
        ScratchFile file(files, path, "");
        file.write(card.data(), card.size(), 0);
        file.commit();
        ++outcome.written;
      }
    }
    // Unselected records are entered too, or the clean-up below would delete their cards from an
    // earlier export. The move comes last, as the path above still needs uid.
    in_file.insert(std::move(uid));
  });
  std::vector<std::string> names;
  if (files.list(dir, names) < 0) fail_errno(errno, "cannot read the directory " + dir);
  for (const std::string& name : names) {
    if (!name.starts_with(uids.prefix()) || !name.ends_with(kExtension)) continue;
    if (in_file.contains(name.substr(0, name.size() - kExtension.size()))) continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    // Directories, links and names that have vanished since the listing are passed over without an
    // error.
    if (files.path_status(path, st, false) < 0 || !S_ISREG(st.st_mode)) continue;
    if (files.unlink(path) < 0) fail_errno(errno, "cannot remove " + path);
    ++outcome.removed;
  }
  return outcome;
}

}  // namespace rec::tool
