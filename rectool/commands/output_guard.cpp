/*
 * Keeps an output file from replacing one of the files the data directory holds for its templates.
 * The path is tested against the reserved names in two ways: by its own name, ignoring case, when
 * it lies in the current directory, and by device and inode against the directory entries that
 * bear a reserved name. The first also covers files that do not exist yet, the second links from
 * elsewhere.
 */
#include "rectool/commands/output_guard.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "record/catalogue.hpp"
#include "storage/data_lock.hpp"
#include "record/error.hpp"
#include "storage/file_names.hpp"
#include "storage/number_file.hpp"
#include "storage/record_deletion.hpp"
#include "storage/record_identity.hpp"

namespace rec::tool {
namespace {

std::vector<std::string> own_names() {
  std::vector<std::string> names{kTemplateIndexName, kDataLockName};
  for (int n = 1; n <= kTemplateCount; ++n) {
    const Template& t = *find_template(n);
    for (Program p : {Program::view, Program::add, Program::sort}) names.push_back(record_file_name(t, p));
    names.push_back(deleted_records_name(t.add_file));
    names.push_back(t.counter_file);
    names.push_back(record_identities_name(t.add_file));
    names.push_back(sync_state_name(t.add_file));
  }
  return names;
}

[[noreturn]] void refuse(const std::string& out_path, const std::string& how, const std::string& own) {
  fail(code::permission_denied, "the output " + out_path + how + own);
}

}  // namespace

void refuse_output_over_own_files(FileSystem& files, const std::string& out_path) {
  struct stat out {};
  const bool out_exists = files.path_status(out_path, out, true) == 0;
  // A missing output is fine, as it has yet to be written. After another error it cannot be
  // compared, so the command stops.
  if (!out_exists && errno != ENOENT) fail_errno(errno, "cannot read " + out_path);
  std::string out_dir, data_dir;
  // Comparing real paths recognises the data directory through links and "..".
  const bool in_data_dir = files.real_path(parent_of(out_path), out_dir) == 0 &&
                           files.real_path(".", data_dir) == 0 && out_dir == data_dir;

  std::vector<std::string> entries;
  if (files.list(".", entries) < 0) fail_errno(errno, "cannot read the data directory");
  for (const std::string& name : own_names()) {
    if (in_data_dir && same_name_ignoring_case(base_of(out_path), name))
      refuse(out_path, " would take the place of ", resolve_name(files, name));
    // A file that does not exist has no inode to compare; the name test above has already been
    // made.
    if (!out_exists) continue;
    // Every spelling of the name: each is a file some program may reach.
    for (const std::string& entry : entries) {
      struct stat own {};
      if (same_name_ignoring_case(entry, name) && files.path_status(entry, own, true) == 0 &&
          own.st_dev == out.st_dev && own.st_ino == out.st_ino)
        refuse(out_path, " is the same file as ", entry);
    }
  }
}

}  // namespace rec::tool
