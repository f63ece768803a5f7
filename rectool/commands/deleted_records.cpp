/*
 * Lists, deletes and restores records by pairing each template with a twin whose record file is
 * its .del file. The twin lets code written for record files, such as find_records, work on
 * deleted ones. The commands that move records hold the tool lock while they do so, and throw when
 * the record asked for is not there.
 */
#include "rectool/commands/deleted_records.hpp"

#include <array>
#include <string>

#include "record/error.hpp"
#include "rectool/commands/finder.hpp"
#include "rectool/commands/record_source.hpp"
#include "rectool/commands/template_choice.hpp"
#include "storage/data_lock.hpp"
#include "storage/file_names.hpp"
#include "storage/record_deletion.hpp"

namespace rec::tool {
const Template& deleted_records_of(const Template& t) {
  struct Entry {
    std::string name;
    Template deleted;
  };
  // Built on the first call and kept for the whole run, since callers hold references into it.
  static std::array<Entry, 13> entries = [] {
    std::array<Entry, 13> out{};
    for (int number = 1; number <= 13; ++number) {
      Entry& e = out[static_cast<size_t>(number - 1)];
      e.deleted = *find_template(number);
      e.name = deleted_records_name(e.deleted.add_file);
    }
    for (Entry& e : out) e.deleted.view_file = e.deleted.add_file = e.deleted.sort_file = e.name.c_str();
    for (Entry& e : out) e.deleted.counter_file = "";
    return out;
  }();
  // Template 1 is entry 0 and template 13 is entry 12, so t.number must lie in 1 to 13.
  return entries[static_cast<size_t>(t.number - 1)].deleted;
}

int run_deleted(FileSystem& files, std::optional<int> template_number, Streams streams) {
  const Template& deleted = deleted_records_of(choose_template(files, template_number));
  // With no .del file the list is empty and the status still 0; unlike run_find, this command
  // never turns an empty result into 1.
  if (!exists(files, record_file_of(files, deleted))) return 0;
  find_records(files, deleted, "", streams.out, streams.notices);
  return 0;
}

int run_delete(FileSystem& files, std::optional<int> template_number, long n, Streams streams) {
  const Template& t = choose_template(files, template_number);
  const std::string records = record_file_of(files, t);
  if (!exists(files, records)) fail(code::file_not_found, "no record file " + records + " here");
  // Held until the function returns, so it covers both the move and the message about it.
  const DataLock lock = take_tool_lock(files, streams);
  if (delete_record(files, record_file_name(t, Program::add), t.counter_file, n) != Deletion::done)
    fail(code::bad_record_number, "no record " + std::to_string(n) + " in " + records + "; nothing was changed");
  streams.out.write("deleted record " + std::to_string(n) + " of " + records + "; rectool undelete brings it back from " +
                    record_file_of(files, deleted_records_of(t)) + "\n");
  return 0;
}

int run_undelete(FileSystem& files, std::optional<int> template_number, long n, Streams streams) {
  const Template& t = choose_template(files, template_number);
  const std::string deleted = record_file_of(files, deleted_records_of(t));
  const DataLock lock = take_tool_lock(files, streams);
  // The result is the record's new number, not n: behind 40 records it comes back as 41, and the
  // counter is reported as 41 too.
  const std::optional<long> back = undelete_record(files, record_file_name(t, Program::add), t.counter_file, n);
  if (!back)
    fail(code::bad_record_number, "no deleted record " + std::to_string(n) + " in " + deleted + "; nothing was changed");
  streams.out.write("deleted record " + std::to_string(n) + " of " + deleted + " is record " + std::to_string(*back) +
                    " of " + record_file_of(files, t) + " again; " + resolve_name(files, t.counter_file) + " set to " +
                    std::to_string(*back) + "\n");
  return 0;
}

const Template& records_of(FileSystem& files, std::optional<int> template_number, bool deleted) {
  const Template& t = choose_template(files, template_number);
  return deleted ? deleted_records_of(t) : t;
}

}  // namespace rec::tool
