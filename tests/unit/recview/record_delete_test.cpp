// Deleting in the record view, and the record store's delete and undelete.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "storage/data_lock.hpp"
#include "record/error.hpp"
#include "headless_console.hpp"
#include "storage/record_deletion.hpp"
#include "recview.hpp"

using namespace rec;
using rec::test::HeadlessConsole;
using rec::test::record_bytes;

namespace {

// The one builder serves both the files set up and the files expected, so the comparisons are byte
// for byte. The field text comes from the keyword, so two entries with the same keyword are
// identical records, which the "two records alike" case depends on.
std::string records(const std::vector<std::string>& keywords) {
  std::string out;
  for (const auto& k : keywords) out += record_bytes(k, {"field of " + k});
  return out;
}

const Key enter = Key::plain(key::enter), esc = Key::plain(key::esc), down = Key::extended(scan::down),
          del = Key::extended(scan::del), left = Key::extended(scan::left);

// An address book of the keywords, counter 3, and the keys; the script ends
// wherever they lead.
struct ViewRun {
  HeadlessConsole h;
  // Only prepares the files and queues the keys, so a test can still take a lock or wrap the
  // keyboard before the view starts. A null counter leaves QKaddr.idx absent, which is not the
  // same as a counter of 0.
  ViewRun(const std::vector<std::string>& keywords, const std::vector<Key>& keys, const char* counter = " 3 \r\n") {
    h.write_file("template.idx", "1\n");
    h.write_file("QKaddr.dat", records(keywords));
    if (counter) h.write_file("QKaddr.idx", counter);
    for (const Key& k : keys) h.press(k);
  }
  // Running out of queued keys throws InputEnded, which freezes the screen at the last wait for
  // inspection. A script that makes the view return normally fails here and has to call
  // run_recview itself.
  void run() { EXPECT_THROW(run_recview(h.console), InputEnded); }
  // Probes one column of screen rows 7 to 19 for the bar's background and gives the list row
  // counted from 1, so a bar on screen row 8 is 2. The result is 0 when no row has it.
  int bar_row() const {
    for (int row = 1; row <= 13; ++row)
      if (h.screen.at(6 + row, 33).bg == 7) return row;
    return 0;
  }
};

const std::vector<std::string> kThree = {"Adams", "Baker", "Clark"};

}  // namespace

TEST(RecordDelete, TheQuestionStartsOnNoAndNoLeavesTheViewAsItWas) {
  // The reference screen: the same record opened by the same keys, with no question asked. The
  // declined runs below are compared with it.
  ViewRun shown(kThree, {down, enter});
  shown.run();
  for (const Key& ask : {del, Key::plain('d'), Key::plain('D')}) {
    ViewRun asked(kThree, {down, enter, ask});
    asked.run();
    EXPECT_NE(asked.h.row(11).find("DELETE THIS RECORD ?"), std::string::npos);
    const size_t no = asked.h.row(13).find("< No >");
    // Has to stop the test here, because the column below is computed from this position. find()
    // counts from 0 and the screen from 1, hence the + 1, which lands on the "<".
    ASSERT_NE(no, std::string::npos);
    EXPECT_EQ(asked.h.screen.at(13, static_cast<int>(no) + 1).bg, 4);  // selected
    EXPECT_EQ(asked.h.screen.at(13, static_cast<int>(asked.h.row(13).find("< Yes >")) + 1).bg, 7);
  }
  // Enter alone declines, because the question starts on No.
  for (const std::vector<Key>& answer : {std::vector<Key>{enter}, std::vector<Key>{Key::plain('n')}, std::vector<Key>{esc}}) {
    std::vector<Key> keys = {down, enter, del};
    keys.insert(keys.end(), answer.begin(), answer.end());
    ViewRun declined(kThree, keys);
    declined.run();
    // Compares the whole screen, so the question box must put back everything it covered.
    EXPECT_TRUE(declined.h.screen == shown.h.screen);
    EXPECT_EQ(declined.h.read_file("QKaddr.dat"), records(kThree));
    EXPECT_FALSE(declined.h.exists("QKaddr.del"));
  }
}

TEST(RecordDelete, YesMovesTheRecordToTheDelFileAndTheBarStaysOnItsNumber) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::vector<std::string> left;
    const char* deleted;
    const char* counter;
    // Counted from 1 and equal to the deleted record's old number. Deleting record 3 of 3
    // therefore leaves the bar on row 3, which is now empty.
    int bar_row;
  };
  const Case cases[] = {
      {"Yes by its key", {down, enter, del, Key::plain('y')}, {"Adams", "Clark"}, "Baker", " 2 \r\n", 2},
      {"Yes by moving to it", {down, enter, Key::plain('D'), left, enter}, {"Adams", "Clark"}, "Baker", " 2 \r\n", 2},
      {"the last record", {down, down, enter, del, Key::plain('Y')}, {"Adams", "Baker"}, "Clark", " 2 \r\n", 3},
  };
  for (const Case& c : cases) {
    ViewRun run(kThree, c.keys);
    run.run();
    EXPECT_EQ(run.h.read_file("QKaddr.dat"), records(c.left)) << c.name;
    EXPECT_EQ(run.h.read_file("QKaddr.del"), records({c.deleted})) << c.name;
    EXPECT_EQ(run.h.read_file("QKaddr.idx"), c.counter) << c.name;
    EXPECT_EQ(run.bar_row(), c.bar_row) << c.name;
    // The bar's row must show the record that moved up: with bar_row 2 that is left[1], "Clark",
    // on screen row 8. Row 3 has no record among the two left, so five blanks are expected and
    // left is not indexed past its end.
    EXPECT_EQ(run.h.text(6 + c.bar_row, 33, 5), c.bar_row <= 2 ? c.left[static_cast<size_t>(c.bar_row - 1)] : "     ")
        << c.name;
    EXPECT_TRUE(run.h.shows(1, 1, repeat(201, 1), 4, 3)) << c.name;  // the list, cleared and drawn
  }
}

TEST(RecordDelete, TheOnlyRecordAndARecordPastTheEnd) {
  {
    ViewRun only({"Alone"}, {enter, del, Key::plain('y')}, " 1 \r\n");
    only.run();
    // The emptied record file stays as a file of zero bytes, and the counter goes down to 0.
    EXPECT_EQ(only.h.read_file("QKaddr.dat"), "");
    EXPECT_EQ(only.h.read_file("QKaddr.del"), records({"Alone"}));
    EXPECT_EQ(only.h.read_file("QKaddr.idx"), " 0 \r\n");
  }
  {
    // Record 5 of 3: the end-of-file notice, then the list; nothing changed.
    ViewRun past(kThree, {down, down, down, down, enter, del, Key::plain('x')});
    past.run();
    EXPECT_EQ(past.h.sound.alerts(1), 1);
    EXPECT_EQ(past.h.read_file("QKaddr.dat"), records(kThree));
    EXPECT_FALSE(past.h.exists("QKaddr.del"));
    EXPECT_EQ(past.h.read_file("QKaddr.idx"), " 3 \r\n");
    // Unlike after a delete, the bar does not keep its place on row 5 but is back on row 1.
    EXPECT_EQ(past.bar_row(), 1);
  }
  {
    // A counter below the record did not count it; a missing one stays missing.
    ViewRun low(kThree, {down, down, enter, del, Key::plain('y')}, " 2 \r\n");
    // Record 3 is deleted while the counter says 2. Taking one off would give 1, although the two
    // records it counted are both still there.
    low.run();
    EXPECT_EQ(low.h.read_file("QKaddr.idx"), " 2 \r\n");
    // The null counter means no QKaddr.idx is written. The delete must go through without it and
    // must not create one.
    ViewRun none(kThree, {enter, del, Key::plain('y')}, nullptr);
    none.run();
    EXPECT_FALSE(none.h.exists("QKaddr.idx"));
    EXPECT_EQ(none.h.read_file("QKaddr.dat"), records({"Baker", "Clark"}));
  }
}

// Another program writes between the shown record and the answer: Baker
// is deleted where it stands now, or, when no record can be told to be it,
// the user is told and nothing is deleted.
TEST(RecordDelete, WhatAnotherProgramWroteBeforeTheAnswer) {
  struct Case {
    const char* what;
    std::vector<std::string> meanwhile;
    std::vector<std::string> left;  // empty: nothing deleted
  };
  const Case cases[] = {
      {"a record appended", {"Adams", "Baker", "Clark", "Dunn"}, {"Adams", "Clark", "Dunn"}},
      {"an earlier record deleted", {"Baker", "Clark"}, {"Clark"}},
      {"the file sorted", {"Clark", "Adams", "Baker"}, {"Clark", "Adams"}},
      {"this record changed", {"Adams", "Baker Jr", "Clark"}, {}},
      {"two records alike, neither where it was", {"Baker", "Adams", "Clark", "Baker"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewRun run(kThree, {down, enter, del, Key::plain('y')});
    // The hook needs its own keyboard around the run's queue, so this test builds a console and
    // repeats the InputEnded check in place of run().
    test::HookedKeys keys(run.h.keys);
    // Del is read after Baker has been shown and before "y" is, so the rewrite falls between what
    // the user saw and the answer.
    keys.hook = [&](const Key& k) {
      if (k == del) run.h.write_file("QKaddr.dat", records(c.meanwhile));
    };
    Console console = with_keyboard(run.h.console, keys);
    EXPECT_THROW(run_recview(console), InputEnded);
    // With "Baker Jr" no record matches the one shown. With Bakers at 1 and 4 two match, and
    // neither is at the shown number 2 to settle it. Where exactly one matches, as at 3 in the
    // sorted file, that one goes.
    if (c.left.empty()) {
      EXPECT_NE(run.h.row(11).find("THE RECORD WAS CHANGED: NOT DELETED"), std::string::npos);
      EXPECT_EQ(run.h.read_file("QKaddr.dat"), records(c.meanwhile));
      EXPECT_FALSE(run.h.exists("QKaddr.del"));
    } else {
      EXPECT_EQ(run.h.read_file("QKaddr.dat"), records(c.left));
      EXPECT_EQ(run.h.read_file("QKaddr.del"), records({"Baker"}));
    }
  }
}

// A second menu chooses another template while the record is shown: the
// delete is in the file it was shown from, even where the other template's
// file holds the same bytes at that number.
TEST(RecordDelete, TheRecordIsDeletedFromTheFileItWasShownFrom) {
  HeadlessConsole h;
  h.write_file("template.idx", "1\n");
  h.write_file("QKaddr.dat", records(kThree));
  h.write_file("qkbook.dat", records(kThree));
  h.press(enter).press(del);
  struct SwitchingKeys final : Keyboard {
    HeadlessConsole& h;
    explicit SwitchingKeys(HeadlessConsole& console) : h(console) {}
    std::optional<Key> poll() override { return h.keys.poll(); }
    Key wait_key() override {
      // Once Enter and Del are used up, the next wait is the question's. The switch and the "y"
      // happen there, and only once: template.idx then no longer holds "1\n", so later waits go to
      // the empty queue and end the script.
      if (h.keys.keys.empty() && h.read_file("template.idx") == "1\n") {
        h.write_file("template.idx", "2\n");
        return Key::plain('y');
      }
      return h.keys.wait_key();
    }
    std::optional<Key> wait_key_for(std::chrono::milliseconds limit) override { return h.keys.wait_key_for(limit); }
  } keys(h);
  Console console = with_keyboard(h.console, keys);
  EXPECT_THROW(run_recview(console), InputEnded);
  // Adams, record 1, is gone from the first file only. qkbook.dat holds the same bytes at number
  // 1, so matching the content alone would not show a delete in the wrong file.
  EXPECT_EQ(h.read_file("QKaddr.dat"), records({"Baker", "Clark"}));
  EXPECT_EQ(h.read_file("qkbook.dat"), records(kThree));
  EXPECT_FALSE(h.exists("QKbook.del"));
}

TEST(RecordDelete, WaitsForTheLockWithTheNoticeOrGivesUpOnEsc) {
  {
    ViewRun run(kThree, {enter, del, Key::plain('y'), esc, Key::plain('k')});
    std::optional<DataLock> other = DataLock::try_take(run.h.files);
    // Without the lock held here the delete would simply go ahead, so the test stops if it can't
    // be taken.
    ASSERT_TRUE(other);
    EXPECT_NO_THROW(run_recview(run.h.console));  // Esc: the error box, a key, the menu
    EXPECT_EQ(run.h.handover.master_starts, 1);
    EXPECT_EQ(run.h.read_file("QKaddr.dat"), records(kThree));
    EXPECT_FALSE(run.h.exists("QKaddr.del"));
    EXPECT_EQ(run.h.read_file("QKaddr.idx"), " 3 \r\n");
  }
  {
    ViewRun run(kThree, {enter, del, Key::plain('y')});
    std::optional<DataLock> other = DataLock::try_take(run.h.files);
    // Gives the lock back while the view runs, with no key in the script for the wait: the delete
    // must carry on by itself once the lock is free.
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      other.reset();
    });
    run.run();
    // The thread refers to the local lock and must be joined before the scope ends; destroying a
    // joinable std::thread terminates the program.
    release.join();
    EXPECT_EQ(run.h.read_file("QKaddr.dat"), records({"Baker", "Clark"}));
    EXPECT_EQ(run.h.read_file("QKaddr.del"), records({"Adams"}));
  }
}

TEST(RecordDeletion, DeleteThenUndeleteRestoresTheFileInTheNewOrder) {
  HeadlessConsole h;
  h.write_file("QKaddr.dat", records({"Adams", "Baker", "Clark", "Dunn"}));
  h.write_file("QKaddr.idx", " 4 \r\n");
  // Numbers count from 1 in the file as it stands at each call. With Baker gone Dunn moves from 4
  // to 3, and after Dunn only two are left, so the third call is past the end and leaves the
  // counter at 2.
  EXPECT_EQ(delete_record(h.files, "QKaddr.dat", "QKaddr.idx", 2), Deletion::done);
  EXPECT_EQ(delete_record(h.files, "QKaddr.dat", "QKaddr.idx", 3), Deletion::done);  // Dunn
  EXPECT_EQ(delete_record(h.files, "QKaddr.dat", "QKaddr.idx", 3), Deletion::past_the_end);
  EXPECT_EQ(h.read_file("QKaddr.del"), records({"Baker", "Dunn"}));
  EXPECT_EQ(h.read_file("QKaddr.idx"), " 2 \r\n");

  // Here the number counts in the .del file, which holds two records, so 3 gives nullopt.
  EXPECT_EQ(undelete_record(h.files, "QKaddr.dat", "QKaddr.idx", 3), std::nullopt);
  // The result is the record's new number at the end of the record file. Baker leaves the .del
  // file and becomes 3, which makes Dunn the first there, so the next call passes 1 again and gets
  // 4.
  EXPECT_EQ(undelete_record(h.files, "qkaddr.dat", "QKaddr.idx", 1), 3);  // any spelling
  EXPECT_EQ(undelete_record(h.files, "QKaddr.dat", "QKaddr.idx", 1), 4);
  EXPECT_EQ(h.read_file("QKaddr.dat"), records({"Adams", "Clark", "Baker", "Dunn"}));
  EXPECT_EQ(h.read_file("QKaddr.del"), "");
  EXPECT_EQ(h.read_file("QKaddr.idx"), " 4 \r\n");
  // The last record deleted and undeleted: the file byte for byte as it was.
  const std::string reordered = h.read_file("QKaddr.dat");
  EXPECT_EQ(delete_record(h.files, "QKaddr.dat", "QKaddr.idx", 4), Deletion::done);
  EXPECT_EQ(undelete_record(h.files, "QKaddr.dat", "QKaddr.idx", 1), 4);
  EXPECT_EQ(h.read_file("QKaddr.dat"), reordered);
  EXPECT_EQ(h.read_file("QKaddr.del"), "");
  // The extension is replaced whatever its case and the rest of the name keeps its spelling; a
  // name with no extension gets .del added.
  EXPECT_EQ(deleted_records_name("QKBOOK.DAT"), "QKBOOK.del");
  EXPECT_EQ(deleted_records_name("plain"), "plain.del");
}
