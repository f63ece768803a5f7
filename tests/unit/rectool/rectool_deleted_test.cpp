// rectool delete, deleted and undelete, the .del file in check, and export
// and import of deleted records.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "storage/data_lock.hpp"
#include "rectool/commands/deleted_records.hpp"
#include "record/record.hpp"
#include "rectool_fixture.hpp"

using namespace rec;
using namespace rec::tool;
using rec::test::record_bytes;
using rec::tool::test::Outcome;

namespace {

// Gives the bytes of whole records, one per keyword in the order given. The same helper fills the
// record file and states what it and the .del file should hold, so a comparison covers the
// complete records and their order, not just the keywords.
std::string books(const std::vector<std::string>& keywords) {
  std::string out;
  for (const auto& k : keywords) out += record_bytes(k, {"by " + k});
  return out;
}

class RectoolDeleted : public rec::tool::test::ToolDir {
 protected:
  void SetUp() override {
    h.write_file("qkbook.dat", books({"Emma", "Dracula", "Ulysses"}));
    h.write_file("QKBook.idx", " 3 \r\n");
  }
  // The number n is a position at the moment of the call. After a delete the records behind it
  // move up by one, so a test that deletes twice has to count again.
  Outcome del(long n) {
    return run([&](Streams s) { return run_delete(h.files, 2, n, s); });
  }
  Outcome undel(long n) {
    return run([&](Streams s) { return run_undelete(h.files, 2, n, s); });
  }
  Outcome listed() {
    return run([&](Streams s) { return run_deleted(h.files, 2, s); });
  }
};

}  // namespace

TEST_F(RectoolDeleted, DeleteListUndeleteAndTheCounter) {
  EXPECT_EQ(listed().out, "");  // no .del file yet
  Outcome o = del(1);
  EXPECT_EQ(o.status, 0) << o.error;
  EXPECT_EQ(o.out, "deleted record 1 of qkbook.dat; rectool undelete brings it back from QKbook.del\n");
  EXPECT_EQ(del(2).status, 0);  // Ulysses, now record 2
  EXPECT_EQ(h.read_file("qkbook.dat"), books({"Dracula"}));
  // Deleted records are appended in the order they were deleted. The counter follows the record
  // file down, from 3 over 2 to 1.
  EXPECT_EQ(h.read_file("QKbook.del"), books({"Emma", "Ulysses"}));
  EXPECT_EQ(h.read_file("QKBook.idx"), " 1 \r\n");
  EXPECT_EQ(listed().out, "    1  Emma\n    2  Ulysses\n");

  // An undeleted record goes to the end of the record file and not back to its old place: Ulysses
  // was record 3 at first and comes back as record 2, behind Dracula.
  o = undel(2);
  EXPECT_EQ(o.out, "deleted record 2 of QKbook.del is record 2 of qkbook.dat again; QKBook.idx set to 2\n");
  EXPECT_EQ(h.read_file("qkbook.dat"), books({"Dracula", "Ulysses"}));
  EXPECT_EQ(h.read_file("QKbook.del"), books({"Emma"}));
  EXPECT_EQ(h.read_file("QKBook.idx"), " 2 \r\n");
}

// Both numbers are one past what exists: 4 with three records, and 1 with no .del file at all. A
// refusal has to leave the records and the counter alone, and must not leave an empty .del file
// behind.
TEST_F(RectoolDeleted, NumbersPastTheEndChangeNothing) {
  Outcome o = del(4);
  EXPECT_TRUE(o.failed());
  EXPECT_EQ(o.error, "no record 4 in qkbook.dat; nothing was changed");
  o = undel(1);
  EXPECT_EQ(o.error, "no deleted record 1 in QKbook.del; nothing was changed");
  EXPECT_EQ(h.read_file("qkbook.dat"), books({"Emma", "Dracula", "Ulysses"}));
  EXPECT_FALSE(h.exists("QKbook.del"));
  EXPECT_EQ(h.read_file("QKBook.idx"), " 3 \r\n");
}

TEST_F(RectoolDeleted, NoUndeletePastTheLastRecordNumber) {
  // Record 32768 would be out of every screen's reach, as an import refuses.
  del(1);
  // This replaces the two records left by the delete, which had to come first to create the .del
  // file. The filler is not made of real records: the size alone, 32767 * 945 = 30964815 bytes,
  // makes the file full. The counter still holds the 2 that the delete set.
  const std::string full = std::string(static_cast<size_t>(kLargestRecordNumber) * kRecordSize, 'x');
  h.write_file("qkbook.dat", full);
  Outcome o = undel(1);
  EXPECT_EQ(o.error, "qkbook.dat already holds record 32767, the last a record number reaches; nothing was changed");
  EXPECT_TRUE(h.read_file("qkbook.dat") == full);  // not EXPECT_EQ: 31 MB on a failure
  EXPECT_EQ(h.read_file("QKbook.del"), books({"Emma"}));
  EXPECT_EQ(h.read_file("QKBook.idx"), " 2 \r\n");
}

TEST_F(RectoolDeleted, CheckShowsTheDelFileAndExportImportReadIt) {
  del(2);
  h.write_file("QKaddr.del", books({"x"}) + "tail");  // deleted records without a record file
  Outcome c = check();
  EXPECT_NE(c.out.find("ok       template 2 (Books): QKbook.del holds 1 deleted record\n"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("PROBLEM  template 1 (Address book): QKaddr.del holds 1 deleted record; a trailing piece of 4 bytes"),
            std::string::npos)
      << c.out;

  // The last argument, true, turns the export to the deleted records. Emma is still in qkbook.dat,
  // so finding her in the output would mean that the wrong file was read.
  Outcome e = run([&](Streams s) { return run_export(h.files, 2, DataFormat::json, "", s, std::nullopt, true); });
  EXPECT_NE(e.out.find("\"keyword\":\"Dracula\""), std::string::npos) << e.out;
  EXPECT_EQ(e.out.find("\"Emma\""), std::string::npos);
  // Back in as deleted records: the .del file grows, the counter stays.
  h.write_file("more.json", e.out);
  Outcome i = run([&](Streams s) { return run_import(h.files, 2, std::nullopt, "more.json", "more.json", s, true); });
  EXPECT_EQ(i.out, "appended 1 record to QKbook.del, which now holds 2\n") << i.error;
  EXPECT_EQ(h.read_file("QKbook.del"), books({"Dracula", "Dracula"}));
  EXPECT_EQ(h.read_file("QKBook.idx"), " 2 \r\n");
  EXPECT_EQ(deleted_records_of(*find_template(2)).counter_file, std::string());
}

TEST_F(RectoolDeleted, WaitsWhileAnotherProgramHoldsTheLock) {
  // The lock has to be held before del(1) starts, or there would be nothing to wait for. The
  // thread gives it up after 200 ms while del(1) waits on the main thread, and the join comes
  // before other goes out of scope.
  std::optional<DataLock> other = DataLock::try_take(h.files);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.reset();
  });
  Outcome o = del(1);
  release.join();
  EXPECT_EQ(o.notices, "rectool: another program is writing the files; waiting for it to finish\n");
  EXPECT_EQ(h.read_file("qkbook.dat"), books({"Dracula", "Ulysses"}));
}
