/*
 * Builds one report line for each record file and each .del file that exists, and one for
 * template.idx, marked ok or PROBLEM. The checks gather their parts in a Finding, and a Failure
 * met while reading one file becomes text in its line, so that the remaining files are still
 * looked at. check_directory goes through the templates by number, writes each Finding when it is
 * complete and counts the bad ones; run_check makes the exit status of that count.
 */
#include "rectool/commands/checker.hpp"

#include <cmath>
#include <string>

#include "record/catalogue.hpp"
#include "record/error.hpp"
#include "rectool/commands/deleted_records.hpp"
#include "rectool/commands/record_source.hpp"
#include "storage/counter_file.hpp"
#include "storage/file_names.hpp"
#include "storage/sync_state.hpp"
#include "storage/record_identity.hpp"
#include "storage/number_file.hpp"

namespace rec::tool {
namespace {

struct Finding {
  std::string text;
  bool problem = false;
  // A later good part never clears the flag. "; " is put before a part whenever there is text
  // already, so the opening of a line is appended to text directly and not through here.
  void add(const std::string& part, bool is_problem) {
    text += (text.empty() ? "" : "; ") + part;
    problem = problem || is_problem;
  }
};

// Shows 12.0 as "12" and 2.5, which to_string gives as "2.500000", as "2.5". The bound of 1e15
// keeps the cast within the range of a long long.
std::string number_text(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  std::string s = std::to_string(v);
  while (s.back() == '0') s.pop_back();
  return s;
}

std::string plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Compares the counter with the number of records found in the record file.
void check_counter(FileSystem& files, const Template& t, long count, Finding& f) {
  const std::string counter = resolve_name(files, t.counter_file);
  if (!exists(files, counter)) {
    f.add("counter file " + counter + " missing", true);
    return;
  }
  double value;
  try {
    // Caught here and not by the caller, so that the line names the counter file and the check of
    // the sync state still follows.
    value = read_counter(files, counter);
  } catch (const Failure& e) {
    f.add("counter file " + counter + " unreadable: " + e.what(), true);
    return;
  }
  const std::string holds = counter + " holds " + number_text(value);
  // The test for a whole number comes first; it also takes in a NaN, which is unequal to itself
  // and would pass every comparison below. With 12 records, a counter of 10 is reported with 13 as
  // the next record's number, 12 is ok and 14 is beyond the count.
  if (value != std::floor(value)) f.add(holds + ", not a whole record number", true);
  else if (value < static_cast<double>(count))
    // A file that holds the largest record number already takes no more.
    f.add(holds + ", below the record count: the entry program " +
              (count < kLargestRecordNumber ? "adds the next record as number " + std::to_string(count + 1) +
                                                  " and sets the counter to it"
                                            : std::string("adds no more records to this file")),
          true);
  else if (value > static_cast<double>(count))
    f.add(holds + ", beyond the record count: the entry program will not start", true);
  else f.add(holds, false);
}

// The value is used only after the tests for an empty file and for a missing number, as the
// optional holds nothing in the second case.
Finding check_template_index(FileSystem& files) {
  Finding f;
  const std::string name = resolve_name(files, kTemplateIndexName);
  if (!exists(files, name)) {
    f.add(name + " missing", true);
    return f;
  }
  try {
    const FirstNumber first = parse_first_number(read_text_file(files, name));
    if (first.empty) f.add(name + " holds no number", true);
    else if (!first.value) f.add(name + " does not begin with a number", true);
    // Read in single precision, as the entry and sort programs read it.
    else if (const Template* t = find_template(template_of(static_cast<float>(*first.value))))
      f.add(name + " holds " + std::to_string(t->number) + " (" + t->name + ")", false);
    else
      f.add(name + " holds " + number_text(*first.value) +
                ", not a template number (1 to 13): the programs fall back on template 13",
            true);
  } catch (const Failure& e) {
    f.add(name + " unreadable: " + e.what(), true);
  }
  return f;
}

// The .del file: its deleted records, which rectool undelete can bring back.
Finding check_deleted_records(FileSystem& files, const Template& t, const std::string& name) {
  // The template's name and the count are appended directly, so that no "; " comes between them.
  // If the file can't be read, the reason follows the name in place of the count.
  Finding f;
  f.text = "template " + std::to_string(t.number) + " (" + t.name + "): ";
  try {
    RecordReader source(files, name);
    f.text += name + " holds " + plural(source.count(), "deleted record", "deleted records");
    if (source.trailing_bytes() != 0)
      f.add("a trailing piece of " + plural(source.trailing_bytes(), "byte", "bytes"), true);
  } catch (const Failure& e) {
    f.text += e.what();
    f.problem = true;
  }
  return f;
}

// The sync's state, when the record file has been synced with a vdir.
void check_sync_state(FileSystem& files, const std::string& record_file, Finding& f) {
  // No state file is the normal case for a record file never synced, so it adds nothing to the
  // line. A state that can't be read is a problem, but the record file's own findings stay.
  const std::string name = resolve_name(files, sync_state_name(record_file));
  if (!exists(files, name)) return;
  try {
    const SyncState state = read_sync_state(files, record_file);
    f.add(name + " syncs it with the vdir " + state.vdir + ", " + plural(static_cast<long>(state.entries.size()), "card", "cards"), false);
  } catch (const Failure& e) {
    f.add(e.what(), true);
  }
}

}  // namespace

// The number returned counts lines marked PROBLEM, not single faults: a file with a trailing piece
// and a low counter counts once.
int check_directory(FileSystem& files, TextSink& out) {
  int problems = 0;
  auto report = [&](const Finding& f) {
    out.write((f.problem ? "PROBLEM  " : "ok       ") + f.text + "\n");
    if (f.problem) ++problems;
  };
  int found = 0;
  for (int number = 1; number <= kTemplateCount; ++number) {
    // Dereferenced without a test, so each number from 1 to kTemplateCount has to have a template
    // in the catalogue.
    const Template& t = *find_template(number);
    const std::string name = record_file_of(files, t);
    const std::string deleted = record_file_of(files, deleted_records_of(t));
    // After the record file's line, or alone where it has none.
    const auto report_deleted = [&] {
      if (!exists(files, deleted)) return;
      // A .del file counts as found too, so the line about no record files appears only when there
      // is neither kind.
      ++found;
      report(check_deleted_records(files, t, deleted));
    };
    if (!exists(files, name)) {
      report_deleted();
      continue;
    }
    ++found;
    Finding f;
    f.text = "template " + std::to_string(number) + " (" + t.name + "): ";
    try {
      RecordReader source(files, name);
      f.text += name + " holds " + plural(source.count(), "record", "records");
      if (source.trailing_bytes() != 0)
        f.add("a trailing piece of " + plural(source.trailing_bytes(), "byte", "bytes"), true);
      if (source.count() > kLargestRecordNumber)
        f.add("more than the " + std::to_string(kLargestRecordNumber) +
                  " records the programs can reach: the list shows none past it, and none can be added", true);
      // Inside the try block because it needs the count of a file that could be opened. A Failure
      // from here on is added to what the line already says.
      check_counter(files, t, source.count(), f);
      check_sync_state(files, name, f);
    } catch (const Failure& e) {
      f.text += e.what();
      f.problem = true;
    }
    report(f);
    report_deleted();
  }
  if (found == 0) out.write("ok       no record files here\n");
  // Reported even when the directory holds no record file.
  report(check_template_index(files));
  return problems;
}

int run_check(FileSystem& files, Streams streams) { return check_directory(files, streams.out) > 0 ? 1 : 0; }

}  // namespace rec::tool
