#include "program_launch.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "storage/counter_check.hpp"
#include "storage/counter_file.hpp"
#include "screen/lock_notice.hpp"
#include "record/error.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"
#include "ports/keyboard.hpp"
#include "storage/number_file.hpp"
#include "record_count.hpp"
#include "storage/scratch_file.hpp"
#include "screen/screen.hpp"

namespace rec {
namespace {

std::string reason(int error_code) {
  switch (error_code) {
    case code::file_not_found: return "FILE NOT FOUND";
    case code::permission_denied: return "PERMISSION DENIED";
    case code::disk_full: return "DISK FULL";
    case code::device_error: return "DEVICE ERROR";
    case code::path_access: return "PATH/FILE ACCESS ERROR";
    case code::out_of_memory: return "OUT OF MEMORY";
    default: return "ERROR " + std::to_string(error_code);
  }
}

std::string upper_case(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The system's own words for why, where a system call failed.
std::string system_reason(int system_error) { return upper_case(std::strerror(system_error)); }
std::string system_reason(const Failure& f) { return f.system_error() ? system_reason(f.system_error()) : reason(f.code()); }

// The name readers reach, so that a differently spelt template.idx already
// there is the one replaced rather than one shadowing the new choice.
void write_template_index(FileSystem& files, int number) {
  write_file_atomically(files, resolve_name(files, kTemplateIndexName), std::to_string(number) + "\r\n");
}

bool exists(FileSystem& files, const std::string& name) {
  struct stat st {};
  if (files.path_status(name, st, false) == 0) return true;
  return errno != ENOENT;  // there, though unreadable: still not ours to replace
}

Program program_of(Action action) {
  switch (action) {
    case Action::add: return Program::add;
    case Action::sort: return Program::sort;
    case Action::view: break;
  }
  return Program::view;
}

// The program's files of this template that are there but are no files:
// said in the menu's box, before anything is written or started.
std::optional<LaunchProblem> odd_names(FileSystem& files, const Template& t, Action action) {
  std::vector<std::string> names{kTemplateIndexName, record_file_name(t, program_of(action))};
  if (action == Action::add) names.push_back(t.counter_file);
  try {
    for (const std::string& name : names) require_file_or_absent(files, resolve_name(files, name));
  } catch (const NotAFile& n) {
    return LaunchProblem{"CANNOT READ " + n.name, "IS " + upper_case(n.what_it_is) + ", NOT A FILE"};
  } catch (const Failure& f) {
    return LaunchProblem{"CANNOT READ THE DATA DIRECTORY", system_reason(f)};
  }
  return std::nullopt;
}

// recadd ends at once, outside the menu, when the counter names records
// the record file does not hold: the menu says so and stays. A counter it
// cannot read is left to recadd's own error box.
std::optional<LaunchProblem> counter_beyond_records(FileSystem& files, const std::string& counter,
                                                    const std::string& record_file) {
  float value = 0;
  try {
    value = read_counter(files, counter);
  } catch (const Failure&) {
    return std::nullopt;
  }
  const std::optional<long> count = count_records(files, record_file).records;
  if (!count || !check_counter(value, *count).beyond_end) return std::nullopt;
  return LaunchProblem{"COUNTER FILE " + counter + " HOLDS " + counter_value_text(value),
                       "BUT " + record_file + " HAS " + std::to_string(*count) + (*count == 1 ? " RECORD" : " RECORDS"),
                       "NOTHING IS ADDED; rectool check DESCRIBES IT"};
}

// recadd writes its next record behind the number in the counter file, so
// a new counter starts at the records already there, never below.
std::optional<LaunchProblem> prepare_counter_file(FileSystem& files, const Template& t) {
  const std::string counter = resolve_name(files, t.counter_file);
  const std::string record_file = resolve_name(files, t.add_file);
  if (exists(files, counter)) return counter_beyond_records(files, counter, record_file);
  const RecordCount count = count_records(files, record_file);
  if (!count.records) return LaunchProblem{"CANNOT READ " + record_file, system_reason(count.error)};
  try {
    write_counter(files, counter, *count.records);
  } catch (const Failure& f) {
    return LaunchProblem{"CANNOT CREATE " + counter, reason(f.code())};
  }
  return std::nullopt;
}

// A second menu may be starting a program of its own at the same moment.
std::optional<LaunchProblem> prepare_files(Console& console, const Template& t, Action action) {
  if (auto problem = odd_names(console.files, t, action)) return problem;
  std::optional<DataLock> lock;
  try {
    lock.emplace(take_data_lock(console));
  } catch (const GaveUpWaiting&) {
    return LaunchProblem{"ANOTHER PROGRAM IS WRITING THE FILES", "NOTHING WAS CHANGED"};
  } catch (const NotAFile& n) {
    return LaunchProblem{"CANNOT USE THE LOCK FILE " + n.name, "IT IS " + upper_case(n.what_it_is) + ", NOT A FILE"};
  } catch (const Failure& f) {
    // One that is there but cannot be opened is named; where none can be
    // made, the directory takes no template.idx either.
    if (exists(console.files, kDataLockName))
      return LaunchProblem{std::string("CANNOT USE THE LOCK FILE ") + kDataLockName, system_reason(f)};
    return LaunchProblem{std::string("CANNOT WRITE ") + kTemplateIndexName, reason(f.code())};
  }
  try {
    write_template_index(console.files, t.number);
  } catch (const Failure& f) {
    return LaunchProblem{std::string("CANNOT WRITE ") + kTemplateIndexName, reason(f.code())};
  }
  if (action == Action::add) return prepare_counter_file(console.files, t);
  return std::nullopt;
}

}  // namespace

const char* program_for(Action action) {
  switch (action) {
    case Action::view: return "recview";
    case Action::add: return "recadd";
    case Action::sort: return "recsort";
  }
  return "recview";
}

std::optional<LaunchProblem> launch(Console& console, const Template& t, Action action) {
  const std::string program = program_for(action);
  try {
    if (auto problem = prepare_files(console, t, action)) return problem;
    try {
      console.handover.start(program);
    } catch (const Failure& f) {
      return LaunchProblem{"CANNOT START ./" + program, system_reason(f)};
    }
  } catch (const InputEnded&) {
    throw;
  } catch (...) {
    return LaunchProblem{"CANNOT START PROGRAM " + program, reason(code_of(std::current_exception()))};
  }
  return std::nullopt;
}

}  // namespace rec
