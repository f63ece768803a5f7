// Every file call of every program's run made to fail in turn, one failure
// per run: after each, the error box shows the message the failure's code
// chooses, the menu is started, and the files hold what the last completed
// write left. A later clean run carries on from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "storage/counter_file.hpp"
#include "storage/data_lock.hpp"
#include "record/error.hpp"
#include "screen/error_trap.hpp"
#include "fault_sweep.hpp"
#include "storage/data_lock.hpp"
#include "headless_console.hpp"
#include "master.hpp"
#include "program_launch.hpp"
#include "recadd.hpp"
#include "record/record.hpp"
#include "recsort.hpp"
#include "recview.hpp"
#include "record/sort_key.hpp"

using namespace rec;
using namespace rec::test;
using rec::faults::Fault;
using rec::faults::figures;
using rec::faults::kFaultStyles;
using rec::faults::sweep;

namespace {

constexpr const char* kBoxTitle = " We've got a problem ";

bool box_shown(const HeadlessConsole& h) { return h.text(18, 31, 21) == kBoxTitle; }
std::string box_message(const HeadlessConsole& h) { return h.text(19, 19, 46); }

// The error box is there and says what the injected error stands for.
// A fault that came to no box: the run must have done all its work.
void count_unreported(std::optional<FileCall> call) { ++figures().unreported[call ? file_call_name(*call) : "?"]; }

void expect_box_for(const HeadlessConsole& h, const Fault& f, TrapStyle style) {
  EXPECT_EQ(box_message(h), error_message(code_for_errno(f.err), style));
  ++figures().error_boxes;
}

std::vector<std::string> split_records(const std::string& bytes) {
  std::vector<std::string> out;
  for (size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) out.push_back(bytes.substr(at, kRecordSize));
  return out;
}

// Records of `kept` that `now` no longer holds, counted with repeats.
long records_missing(const std::string& kept, const std::string& now) {
  std::multiset<std::string> have;
  for (auto& r : split_records(now)) have.insert(r);
  long missing = 0;
  for (auto& r : split_records(kept)) {
    auto it = have.find(r);
    if (it == have.end()) ++missing;
    else have.erase(it);
  }
  figures().records_lost += missing;
  return missing;
}

// What a run under a fault must come to, whatever the program: the menu
// started once, the records in one of the states allowed (the last is the
// whole change), none of `kept` lost, and the failure either told in the
// error box or, untold, with the whole change made, as when the fault was
// never reached.
struct FaultedRun {
  const HeadlessConsole& h;
  const Ending& ending;
  const Fault& fault;
  bool reached;
  std::optional<FileCall> failed_call;
  TrapStyle style;
};

void expect_sound_ending(const FaultedRun& run, const std::string& now, const std::vector<std::string>& allowed,
                         const std::string& kept) {
  EXPECT_TRUE(run.ending.start_master);
  EXPECT_EQ(run.h.handover.master_starts, 1);
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), now), allowed.end())
      << now.size() << " bytes, none of the states allowed; " << records_missing(allowed.back(), now)
      << " records short of the whole change";
  records_missing(kept, now);
  if (run.reached && box_shown(run.h)) expect_box_for(run.h, run.fault, run.style);
  if (run.reached && !box_shown(run.h)) {
    count_unreported(run.failed_call);
    EXPECT_TRUE(now == allowed.back()) << "a failure went unreported";
  }
  if (!run.reached) {
    EXPECT_TRUE(now == allowed.back());
  }
}

// The names of the directory, but for the lock file, which stays once made.
std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) out.insert(entry.path().filename().string());
  out.erase(kDataLockName);
  return out;
}


// ---------------------------------------------------------------- recadd

const std::string kVendors = test::numbered_records(7, "Vendor", {"field of {n}"});
const std::string kFirst = record_bytes("First", {"one"});
const std::string kSecond = record_bytes("Second", {"two"});

void add_keys(HeadlessConsole& h, const std::string& keyword, const std::string& field) {
  h.type(keyword).press(Key::plain(key::enter)).type(field).press_extended(scan::ctrl_f10);
}

// Two records in one run: the first saved, "next record" answered yes, the
// second saved, then no.
bool recadd_run(const Fault& fault, std::string& records_after, std::string& counter_after) {
  HeadlessConsole h;
  h.write_file("template.idx", "7\r\n");
  h.write_file("QKvend.dat", kVendors);
  h.write_file("QKvend.idx", " 7 \r\n");
  add_keys(h, "First", "one");
  h.type("yy");
  add_keys(h, "Second", "two");
  h.type("yn");
  h.type("x");  // for the error box

  fault.arm(h.files);
  const Ending e = run_recadd(h.console);
  const bool reached = h.files.failed;
  const auto failed_call = h.files.failed_call;
  h.files.arm(0, 0);

  const std::string records = h.read_file("QKvend.dat");
  const std::string counter = h.read_file("QKvend.idx");
  expect_sound_ending({h, e, fault, reached, failed_call, TrapStyle::standard}, records,
                      {kVendors, kVendors + kFirst, kVendors + kFirst + kSecond}, kVendors);
  // The counter never names a record that is not there, and lags by at
  // most the one record whose counter write failed.
  const long count = static_cast<long>(records.size() / kRecordSize);
  EXPECT_TRUE(counter == counter_line(count) || counter == counter_line(count - 1)) << counter;
  EXPECT_EQ(names_in(h.dir()), (std::set<std::string>{"template.idx", "QKvend.dat", "QKvend.idx"}));
  if (!reached) {
    EXPECT_EQ(counter, counter_line(9));
  }

  // The next start adds its record after whatever reached the disk.
  h.keys.keys.clear();
  add_keys(h, "Later", "next start");
  h.type("yn");
  run_recadd(h.console);
  EXPECT_EQ(h.read_file("QKvend.dat"), records + record_bytes("Later", {"next start"}));
  EXPECT_EQ(h.read_file("QKvend.idx"), counter_line(count + 1));
  records_after = records;
  counter_after = counter;
  return reached;
}

TEST(IoFaultSweep, RecaddEveryCallOfTwoSavesAndTheNextStart) {
  for (const auto& style : kFaultStyles) {
    std::string records, counter;
    std::map<std::string, int> outcomes;
    const int reached = sweep(style.err, style.partial, std::nullopt, [&](const Fault& f) {
      const bool r = recadd_run(f, records, counter);
      ++outcomes[std::to_string(records.size() / kRecordSize) + " records, counter" + counter.substr(0, counter.size() - 2)];
      return r;
    });
    EXPECT_GT(reached, 20);
    // Each of the places a run can stop was reached by some fault.
    EXPECT_GE(outcomes.size(), 4u);
  }
}

// ---------------------------------------------------------------- recview

// The record file as recadd spells it; recview asks for "qkbook.dat".
const std::string kBooks = test::numbered_records(5, "Book", {"field of {n}"});
std::string books_with_third_edited() {
  std::string out = kBooks;
  out.replace(2 * kRecordSize, kRecordSize, record_bytes("Edited", {"field of 3"}));
  return out;
}

bool recview_edit_run(const Fault& fault) {
  HeadlessConsole h;
  h.write_file("template.idx", "2\r\n");
  h.write_file("QKbook.dat", kBooks);
  h.press_extended(scan::down).press_extended(scan::down).press(Key::plain(key::enter));  // record 3 in the view
  h.type("E").type("Edited").press_extended(scan::ctrl_f10);
  h.type("y").type("x");

  fault.arm(h.files);
  const Ending e = run_recview(h.console);
  const bool reached = h.files.failed;
  const auto failed_call = h.files.failed_call;
  h.files.arm(0, 0);

  const std::string records = h.read_file("QKbook.dat");
  expect_sound_ending({h, e, fault, reached, failed_call, TrapStyle::standard}, records,
                      {kBooks, books_with_third_edited()},
                      kBooks.substr(0, 2 * kRecordSize) + kBooks.substr(3 * kRecordSize));
  // No second spelling of the record file appears beside the real one.
  EXPECT_EQ(names_in(h.dir()), (std::set<std::string>{"template.idx", "QKbook.dat"}));
  return reached;
}

TEST(IoFaultSweep, RecviewEveryCallFromTheListToTheSavedEdit) {
  for (const auto& style : kFaultStyles) {
    // An overwrite in place needs no new space, so a write never stops
    // half-way there for want of room.
    if (style.partial) continue;
    EXPECT_GT(sweep(style.err, false, std::nullopt, recview_edit_run), 20);
  }
}

TEST(IoFaultSweep, RecviewTheWriteAndSyncOfTheEditedRecord) {
  // Aimed at the two calls that make the edit durable.
  for (const FileCall kind : {FileCall::pwrite, FileCall::fsync})
    for (int err : {EIO, ENOSPC, EROFS, EDQUOT}) {
      const Fault f{1, err, false, kind};
      SCOPED_TRACE(f.describe());
      ++figures().runs;
      ++figures().faults_injected;
      EXPECT_TRUE(recview_edit_run(f));
    }
}

// ---------------------------------------------------------------- recsort

std::string unsorted_customers() {
  std::string out;
  const char* words[] = {"pear", "Apple", "fig", "apple", "Date", "cherry", "banana", "Fig", "elder", "grape"};
  for (int i = 0; i < 40; ++i)
    out += record_bytes(std::string(words[(i * 7) % 10]) + (i % 3 ? "" : " x"), {"copy " + std::to_string(i)});
  return out;
}

std::string stably_sorted(const std::string& bytes) {
  std::vector<std::string> records = split_records(bytes);
  std::stable_sort(records.begin(), records.end(), [](const std::string& a, const std::string& b) {
    // Keys compare as unsigned bytes over their full width.
    return sort_key_of(reinterpret_cast<const unsigned char*>(a.data())) <
           sort_key_of(reinterpret_cast<const unsigned char*>(b.data()));
  });
  std::string out;
  for (auto& r : records) out += r;
  return out;
}

// The kinds of call that the sweeps of recsort have made fail.
std::set<std::string>& recsort_failed_kinds() {
  static std::set<std::string> kinds;
  return kinds;
}

bool recsort_run(const Fault& fault, const CopyPace& pace) {
  static const std::string before = unsorted_customers() + std::string(100, 'z');  // and a trailing piece
  static const std::string after = stably_sorted(before);
  HeadlessConsole h;
  h.write_file("template.idx", "8\r\n");
  h.write_file("QKcust.dat", before);  // recsort asks for "qkcust.dat"
  h.write_file("temp.dat", record_bytes("left by a crash"));
  h.type("x");

  fault.arm(h.files);
  const Ending e = run_recsort(h.console, pace);
  const bool reached = h.files.failed;
  const auto failed_call = h.files.failed_call;
  if (failed_call) recsort_failed_kinds().insert(file_call_name(*failed_call));

  const std::string now = h.read_file("QKcust.dat");
  expect_sound_ending({h, e, fault, reached, failed_call, TrapStyle::sort}, now, {before, after}, before);
  std::set<std::string> names = names_in(h.dir());
  names.erase("temp.dat");  // a partial copy may stay behind
  EXPECT_EQ(names, (std::set<std::string>{"template.idx", "QKcust.dat"}));
  if (h.exists("temp.dat") && now == before) {
    // The leftover as it was, or this pass's copy with nothing of it.
    const std::string scratch = h.read_file("temp.dat");
    EXPECT_TRUE(scratch == record_bytes("left by a crash") || scratch.find("left by a crash") == std::string::npos);
  }
  return reached;
}

// As it runs, and with writes of three records and writing back started
// after every two, so that each kind of call comes more than once.
TEST(IoFaultSweep, RecsortEveryCallOfTheSort) {
  for (const CopyPace& pace : {CopyPace{}, CopyPace{3, 2 * kRecordSize}})
    for (const auto& style : kFaultStyles)
      EXPECT_GT(sweep(style.err, style.partial, std::nullopt, [&](const Fault& f) { return recsort_run(f, pace); }), 8);
  for (const char* kind : {"pwritev", "map", "unmap", "start_writeback", "fsync", "rename"})
    EXPECT_TRUE(recsort_failed_kinds().count(kind)) << kind << " was never made to fail";
}

// ---------------------------------------------------------------- master

bool master_launch_run(const Fault& fault) {
  HeadlessConsole h;
  h.write_file("template.idx", "3\r\n");
  h.write_file("QKvend.dat", kVendors);

  fault.arm(h.files);
  const auto problem = launch(h.console, *find_template(7), Action::add);
  const bool reached = h.files.failed;

  const std::string index = h.read_file("template.idx");
  EXPECT_TRUE(index == "3\r\n" || index == "7\r\n") << index;
  EXPECT_EQ(h.read_file("QKvend.dat"), kVendors);
  records_missing(kVendors, h.read_file("QKvend.dat"));
  if (h.exists("QKvend.idx")) {
    EXPECT_EQ(h.read_file("QKvend.idx"), " 7 \r\n");
  }
  std::set<std::string> names = names_in(h.dir());
  names.erase("QKvend.idx");
  EXPECT_EQ(names, (std::set<std::string>{"template.idx", "QKvend.dat"})) << "scratch files left behind";
  if (reached && !problem) count_unreported(h.files.failed_call);
  if (problem) {
    ++figures().menu_messages;
    EXPECT_TRUE(h.handover.started.empty());
  } else {
    EXPECT_EQ(h.handover.started, std::vector<std::string>{"recadd"});
    EXPECT_EQ(index, "7\r\n") << "started on the old template";
  }
  if (!reached) {
    EXPECT_TRUE(h.exists("QKvend.idx"));
  }
  return reached;
}

TEST(IoFaultSweep, MasterEveryCallOfStartingTheEntryProgram) {
  for (const auto& style : kFaultStyles) EXPECT_GT(sweep(style.err, style.partial, std::nullopt, master_launch_run), 5);
}

}  // namespace
