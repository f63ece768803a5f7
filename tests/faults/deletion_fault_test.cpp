// Every file call of a delete and of an undelete made to fail in turn: the
// record file, the .del file and the counter file are as the last completed
// step left them, and every record is in exactly one of the two files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "record/error.hpp"
#include "fault_sweep.hpp"
#include "headless_console.hpp"
#include "record/record.hpp"
#include "storage/record_deletion.hpp"

using namespace rec;
using namespace rec::test;
using rec::faults::Fault;
using rec::faults::kFaultStyles;
using rec::faults::sweep;

namespace {

std::string records(const std::vector<std::string>& keywords) {
  std::string out;
  for (const auto& k : keywords) out += record_bytes(k);
  return out;
}

std::multiset<std::string> split(const std::string& bytes) {
  std::multiset<std::string> out;
  for (size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) out.insert(bytes.substr(at, kRecordSize));
  return out;
}

std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

struct Before {
  std::string dat, del, counter;
};

// One run: the files set up, the fault armed, the call made. Checks that
// the files are in the state before or the state after, with the counter
// no further than the records, and returns whether the fault was reached.
bool one_run(const Fault& fault, const Before& before, const Before& after, const std::function<void(FileSystem&)>& call) {
  HeadlessConsole h;
  h.write_file("QKaddr.dat", before.dat);
  h.write_file("QKaddr.del", before.del);
  h.write_file("QKaddr.idx", before.counter);
  fault.arm(h.files);
  bool threw = false;
  try {
    call(h.files);
  } catch (const Failure&) {
    threw = true;
  }
  const bool reached = h.files.failed;
  const std::optional<FileCall> failed_call = h.files.failed_call;
  h.files.arm(0, 0);
  const std::string dat = h.read_file("QKaddr.dat"), del = h.read_file("QKaddr.del"), counter = h.read_file("QKaddr.idx");
  std::multiset<std::string> all = split(dat), expected = split(before.dat);
  for (const auto& r : split(del)) all.insert(r);
  for (const auto& r : split(before.del)) expected.insert(r);
  EXPECT_EQ(all, expected) << "a record lost or in both files";
  if (dat == before.dat) {
    EXPECT_EQ(del, before.del);
    EXPECT_EQ(counter, before.counter);
    EXPECT_TRUE(threw) << "a failure reported as success";
  } else {
    EXPECT_EQ(dat, after.dat);
    EXPECT_EQ(del, after.del);
    EXPECT_TRUE(counter == after.counter || (threw && counter == before.counter)) << counter;
    if (counter != after.counter) {
      EXPECT_TRUE(threw);
    }
  }
  // Only the close of a file read, or of the directory after its sync, may
  // fail unseen: nothing written depends on it.
  if (reached && !threw) {
    EXPECT_EQ(failed_call, FileCall::close);
  }
  EXPECT_EQ(names_in(h.dir()), (std::set<std::string>{"QKaddr.dat", "QKaddr.del", "QKaddr.idx"}));
  return reached;
}

}  // namespace

TEST(DeletionFaults, EveryCallOfADelete) {
  const Before before{records({"Adams", "Baker", "Clark"}), records({"Xeno"}), " 3 \r\n"};
  const Before after{records({"Adams", "Clark"}), records({"Xeno", "Baker"}), " 2 \r\n"};
  for (const auto& style : kFaultStyles)
    EXPECT_GT(sweep(style.err, style.partial, std::nullopt,
                    [&](const Fault& f) {
                      return one_run(f, before, after, [](FileSystem& files) {
                        EXPECT_EQ(delete_record(files, "QKaddr.dat", "QKaddr.idx", 2), Deletion::done);
                      });
                    }),
              10);
}

TEST(DeletionFaults, EveryCallOfAnUndelete) {
  const Before before{records({"Adams", "Clark"}), records({"Xeno", "Baker"}), " 2 \r\n"};
  const Before after{records({"Adams", "Clark", "Baker"}), records({"Xeno"}), " 3 \r\n"};
  for (const auto& style : kFaultStyles)
    EXPECT_GT(sweep(style.err, style.partial, std::nullopt,
                    [&](const Fault& f) {
                      return one_run(f, before, after, [](FileSystem& files) {
                        EXPECT_EQ(undelete_record(files, "QKaddr.dat", "QKaddr.idx", 2), 3);
                      });
                    }),
              10);
}
