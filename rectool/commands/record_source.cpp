/*
 * Finds a template's record file in the current directory and reports one that is missing. The
 * commands call require_record_file before they open a RecordReader on the name from
 * record_file_of.
 */
#include "rectool/commands/record_source.hpp"

#include <cerrno>

#include "record/error.hpp"
#include "storage/file_names.hpp"

namespace rec::tool {

std::string record_file_of(FileSystem& files, const Template& t) {
  return resolve_name(files, record_file_name(t, Program::add));
}

bool exists(FileSystem& files, const std::string& name) {
  std::vector<std::string> entries;
  if (files.list(".", entries) < 0) fail_errno(errno, "cannot list the data directory");
  for (const auto& e : entries)
    if (e == name) return true;
  return false;
}

std::string trailing_piece_notice(const RecordReader& source) {
  // Callers take the empty string to mean that there is nothing to report.
  if (source.trailing_bytes() == 0) return "";
  return source.name() + ": a trailing piece of " + std::to_string(source.trailing_bytes()) +
         " bytes after record " + std::to_string(source.count()) + " is not a record and was left out\n";
}

void require_record_file(FileSystem& files, const Template& t) {
  const std::string name = record_file_of(files, t);
  if (!exists(files, name))
    fail(code::file_not_found, "no record file " + name + " here for template " + std::to_string(t.number) + " (" +
                                   t.name + ")");
}

}  // namespace rec::tool
