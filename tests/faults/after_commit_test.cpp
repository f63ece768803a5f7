// Every file call of rectool's delete, undelete and import made to fail in
// turn: the exit status says whether the change stands (4, "done, but")
// or nothing changed (2), the counter is never left below the records, and
// check --repair mends what a failure after the change left undone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rectool/commands/checker.hpp"
#include "rectool/commands/importer.hpp"
#include "rectool/commands/streams.hpp"
#include "storage/counter_check.hpp"
#include "storage/counter_file.hpp"
#include "rectool/commands/deleted_records.hpp"
#include "storage/done_but.hpp"
#include "fault_sweep.hpp"
#include "headless_console.hpp"
#include "storage/number_file.hpp"
#include "record/record.hpp"
#include "rectool/commands/text_sink.hpp"

using namespace rec;
using namespace rec::test;
using rec::faults::Fault;
using rec::faults::kFaultStyles;
using rec::faults::sweep;
using rec::tool::Streams;

namespace {

std::string records(std::initializer_list<const char*> keywords) {
  std::string out;
  for (const char* k : keywords) out += record_bytes(k);
  return out;
}

struct Files {
  std::string dat, del, counter;
  bool operator==(const Files&) const = default;
};

Files files_in(HeadlessConsole& h) { return {h.read_file("QKaddr.dat"), h.read_file("QKaddr.del"), h.read_file("QKaddr.idx")}; }

// A standard output that takes nothing, as /dev/full.
struct FullSink final : tool::TextSink {
  void write(std::string_view) override { fail_errno(ENOSPC, "cannot write to standard output"); }
};

struct Command {
  const char* name;
  Files before, after;
  std::function<int(FileSystem&, Streams)> run;
};

const std::string kCsvHeader = [] {
  std::string h = "record,keyword";
  for (int k = 1; k <= 23; ++k) h += ",x";
  return h + "\n1,Imported" + std::string(23, ',') + "\n";
}();

const Command kCommands[] = {
    {"delete 2",
     {records({"Adams", "Baker", "Clark"}), records({"Xeno"}), " 3 \r\n"},
     {records({"Adams", "Clark"}), records({"Xeno", "Baker"}), " 2 \r\n"},
     [](FileSystem& files, Streams s) { return tool::run_delete(files, 1, 2, s); }},
    {"undelete 2",
     {records({"Adams", "Clark"}), records({"Xeno", "Baker"}), " 2 \r\n"},
     {records({"Adams", "Clark", "Baker"}), records({"Xeno"}), " 3 \r\n"},
     [](FileSystem& files, Streams s) { return tool::run_undelete(files, 1, 2, s); }},
    {"import",
     {records({"Adams", "Clark"}), records({"Xeno"}), " 2 \r\n"},
     {records({"Adams", "Clark", "Imported"}), records({"Xeno"}), " 3 \r\n"},
     [](FileSystem& files, Streams s) { return tool::run_import(files, 1, std::nullopt, "in.csv", "in.csv", s); }},
};

struct Outcome {
  int status = 0;
  std::string error;
};

Outcome run_command(HeadlessConsole& h, const Command& c, tool::TextSink& out) {
  tool::StringSink notices;
  Outcome r;
  try {
    r.status = c.run(h.files, Streams{out, notices, std::chrono::milliseconds{0}});
  } catch (...) {
    r.status = tool::status_of_failure(std::current_exception());
    r.error = describe(std::current_exception());
  }
  return r;
}

void set_up(HeadlessConsole& h, const Files& f) {
  h.write_file("template.idx", "1\r\n");
  h.write_file("QKaddr.dat", f.dat);
  h.write_file("QKaddr.del", f.del);
  h.write_file("QKaddr.idx", f.counter);
  h.write_file("in.csv", kCsvHeader);
}

// After any run, check --repair leaves a directory that check finds in order.
void expect_repaired(HeadlessConsole& h) {
  tool::StringSink out, notices;
  EXPECT_EQ(tool::run_check(h.files, Streams{out, notices, std::chrono::milliseconds{0}}, true), 0) << out.text;
  tool::StringSink again;
  EXPECT_EQ(tool::run_check(h.files, Streams{again, notices, std::chrono::milliseconds{0}}), 0) << again.text;
}

bool one_run(const Command& c, const Fault& fault) {
  HeadlessConsole h;
  set_up(h, c.before);
  tool::StringSink out;
  fault.arm(h.files);
  const Outcome r = run_command(h, c, out);
  const bool reached = h.files.failed;
  h.files.arm(0, 0);
  const Files now = files_in(h);
  const bool changed = now.dat != c.before.dat;
  if (changed) {
    EXPECT_EQ(now.dat, c.after.dat);
    EXPECT_EQ(now.del, c.after.del);
  } else {
    EXPECT_EQ(now, c.before);
  }
  if (r.status != 0) {
    // The status never promises that nothing changed when something did.
    EXPECT_EQ(r.status, changed ? tool::kDoneButStatus : 2) << r.error;
    if (changed) {
      EXPECT_NE(r.error.find(", but "), std::string::npos) << r.error;
    }
  } else {
    EXPECT_TRUE(changed);
    EXPECT_EQ(now, c.after);
  }
  // Never below the records, where the entry program would write over one.
  const long count = static_cast<long>(now.dat.size() / kRecordSize);
  const auto counter = parse_first_number(now.counter).value;
  EXPECT_TRUE(counter && counter_fit(static_cast<float>(*counter), count) != CounterFit::lags) << now.counter;
  expect_repaired(h);
  EXPECT_EQ(counter_line(count), h.read_file("QKaddr.idx"));
  return reached;
}

}  // namespace

TEST(AfterCommit, EveryCallOfADeleteAnUndeleteAndAnImport) {
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    for (const auto& style : kFaultStyles)
      EXPECT_GT(sweep(style.err, style.partial, std::nullopt, [&](const Fault& f) { return one_run(c, f); }), 10);
  }
}

// rectool delete 2 >/dev/full: the record is moved all the same, so the
// status is "done, but", never the one that says nothing changed.
TEST(AfterCommit, AConfirmationThatCannotBeWrittenIsDoneBut) {
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    HeadlessConsole h;
    set_up(h, c.before);
    FullSink full;
    const Outcome r = run_command(h, c, full);
    EXPECT_EQ(r.status, tool::kDoneButStatus);
    EXPECT_NE(r.error.find(", but cannot write to standard output"), std::string::npos) << r.error;
    EXPECT_EQ(files_in(h), c.after);
  }
}
