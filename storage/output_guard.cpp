/*
 * Decides whether an output path may be written, without opening it. The path is tested in two
 * ways: by name, which catches a file not there yet, and by device and inode, which catches links
 * to a file that is. Both draw on one list of names, built anew for each check, and the current
 * directory must be the data directory, as the names are looked up there.
 */
#include "storage/output_guard.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "record/catalogue.hpp"
#include "record/error.hpp"
#include "storage/data_lock.hpp"
#include "storage/file_names.hpp"
#include "storage/number_file.hpp"
#include "storage/record_deletion.hpp"
#include "storage/record_identity.hpp"
#include "storage/scratch_file.hpp"

namespace rec {
namespace {

// find_template must know each number up to kTemplateCount, as its result is used unchecked.
std::vector<std::string> own_names() {
  std::vector<std::string> names{kTemplateIndexName, kDataLockName, kSortScratchName};
  for (int n = 1; n <= kTemplateCount; ++n) {
    const Template& t = *find_template(n);
    for (Program p : {Program::view, Program::add, Program::sort}) names.push_back(record_file_name(t, p));
    names.push_back(deleted_records_name(t.add_file));
    names.push_back(t.counter_file);
    names.push_back(record_identities_name(t.add_file));
    names.push_back(sync_state_name(t.add_file));
  }
  // What each is rewritten through.
  for (size_t i = 0, n = names.size(); i < n; ++i) names.push_back(scratch_name(names[i]));
  // Added after the scratch names are derived, so the programs get none.
  names.insert(names.end(), kProgramNames.begin(), kProgramNames.end());
  return names;
}

bool is_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The scratch name an output elsewhere is written through: .NAME.PID.N.new.
bool is_output_scratch_name(const std::string& name) {
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(".new")) return false;
  const std::string stem = name.substr(0, name.size() - 4);
  const size_t last = stem.rfind('.');
  if (last == std::string::npos || !is_digits(stem.substr(last + 1))) return false;
  // For ".out.123.4.new" the stem is ".out.123.4", last is the point before 4 and pid the one
  // before 123. A pid of 0 would leave no name in front, so ".123.4.new" is no scratch name.
  const size_t pid = stem.rfind('.', last - 1);
  return pid != std::string::npos && pid > 0 && is_digits(stem.substr(pid + 1, last - pid - 1));
}

// A name of the directory that one of the programs reaches or makes.
bool is_own_name(const std::vector<std::string>& own, const std::string& entry) {
  return is_output_scratch_name(entry) ||
         std::any_of(own.begin(), own.end(), [&](const std::string& name) { return same_name_ignoring_case(entry, name); });
}

[[noreturn]] void refuse(const std::string& out_path, const std::string& how, const std::string& own) {
  fail(code::permission_denied, "the output " + out_path + how + own);
}

}  // namespace

void refuse_output_over_own_files(FileSystem& files, const std::string& out_path) {
  struct stat out {};
  // Links are followed, so a link is judged by the file it leads to.
  const bool out_exists = files.path_status(out_path, out, true) == 0;
  if (!out_exists && errno != ENOENT) fail_errno(errno, "cannot read " + out_path);
  std::string out_dir, data_dir;
  const bool in_data_dir = files.real_path(parent_of(out_path), out_dir) == 0 &&
                           files.real_path(".", data_dir) == 0 && out_dir == data_dir;

  const std::vector<std::string> own = own_names();
  if (in_data_dir && is_own_name(own, base_of(out_path)))
    refuse(out_path, " would take the place of ", resolve_name(files, base_of(out_path)));
  // A file that does not exist has no inode to compare.
  if (!out_exists) return;
  std::vector<std::string> entries;
  if (files.list(".", entries) < 0) fail_errno(errno, "cannot read the data directory");
  // Every spelling of each name: each is a file some program may reach.
  for (const std::string& entry : entries) {
    // An entry that vanished since the listing, or a link that leads nowhere, fails path_status
    // and is passed over.
    struct stat st {};
    if (is_own_name(own, entry) && files.path_status(entry, st, true) == 0 && st.st_dev == out.st_dev &&
        st.st_ino == out.st_ino)
      refuse(out_path, " is the same file as ", entry);
  }
}

bool under_dev(FileSystem& files, const std::string& path) {
  std::string parent;
  if (files.real_path(parent_of(path), parent) < 0) return false;  // no directory: nothing will be made there
  // The slash in the second test keeps a directory such as /device out.
  return parent == "/dev" || parent.starts_with("/dev/");
}

}  // namespace rec
