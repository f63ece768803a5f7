// The real programs stopped from outside: killed or terminated at random
// moments of a save or a sort (the files hold what the last completed write
// left, no half-written record), terminated while they wait for a key (the
// terminal given back as it was), and the terminal taken away (they end).
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "storage/counter_file.hpp"
#include "fault_sweep.hpp"
#include "headless_console.hpp"
#include "pty_session.hpp"

using namespace rec;
using rec::e2e::DataDir;
namespace keys = rec::e2e::keys;
using rec::e2e::PtySession;
using rec::e2e::StartOptions;
using Clock = std::chrono::steady_clock;

namespace {

// Bytes in one record, so a file whose size is not a multiple of it ends in a cut-off record. The
// seven starting records make 6615 bytes.
constexpr int kRecord = 945;
// Picked by trial % 3 with trials counted from 1, so the order is TERM, HUP, KILL and round again.
// KILL cannot be caught, which is why the terminal modes are checked only after the other two.
constexpr int kSignals[] = {SIGKILL, SIGTERM, SIGHUP};

// What the vendor file holds before each run: "Vendor 1" with "field of 1" up to "Vendor 7" with
// "field of 7".
const std::string kSeven = test::numbered_records(7, "Vendor", {"field of {n}"});

long long micros_since(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count();
}

// The line discipline as the shell had it: canonical input, echo, signals.
void expect_modes_restored(const PtySession& s) {
  // Only these three bits are compared; a difference in any other local flag goes unnoticed.
  constexpr tcflag_t kModes = ICANON | ECHO | ISIG;
  EXPECT_EQ(s.modes().c_lflag & kModes, s.modes_at_start().c_lflag & kModes);
}

// recadd up to its save prompt, a record typed.
void to_save_prompt(PtySession& s) {
  // The form must be on screen before the typing starts. Down then moves from the keyword to the
  // first field, and Ctrl-F10 brings up the save prompt, where the caller decides when to answer.
  ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump();
  s.send("Typed");
  s.send(keys::down);
  s.send("in the form");
  s.send(keys::ctrl_f10);
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
}

// The record that to_save_prompt types, as it should stand in the file. The two must change
// together, or every completed save will look like damage.
const std::string kTyped = test::record_bytes("Typed", {"in the form"});

// The two sevens differ in meaning: template.idx selects the vendor files, while QKvend.idx counts
// the seven records in QKvend.dat.
void vendors(const DataDir& dir) {
  dir.write("template.idx", "7\r\n");
  dir.write("QKvend.dat", kSeven);
  dir.write("QKvend.idx", " 7 \r\n");
}

// The files after recadd was stopped at any point of its save.
void expect_recadd_files_whole(const DataDir& dir, const std::string& trial) {
  // Three states pass: nothing saved, the eighth record there with the counter still at 7, and
  // both written. They follow from the record being written ahead of its counter.
  const std::string records = dir.read("QKvend.dat");
  const std::string counter = dir.read("QKvend.idx");
  EXPECT_TRUE(records == kSeven || records == kSeven + kTyped) << trial << ": " << records.size() << " bytes";
  EXPECT_EQ(records.size() % kRecord, 0u) << trial << ": half a record";
  // The counter never names a record that is not there.
  const long count = static_cast<long>(records.size() / kRecord);
  // A counter of 7 is accepted beside seven or eight records, a counter of 8 only beside eight.
  EXPECT_TRUE(counter == counter_line(7) || (counter == counter_line(8) && count == 8)) << trial << ": " << counter;
  // Counts all seven as lost if even one of the first 6615 bytes differs or is missing, so the
  // figure is an upper bound.
  faults::figures().records_lost += records.compare(0, kSeven.size(), kSeven) == 0 ? 0 : 7;
}

}  // namespace

// One save is timed, then each trial repeats it in a new directory and sends a signal at a random
// point after the "y". The files are read only once the program has ended.
TEST(Signals, RecaddStoppedAtRandomMomentsOfItsSave) {
  // One undisturbed save, to learn how long it takes here.
  long long save_us = 0;
  {
    DataDir dir;
    vendors(dir);
    PtySession s(dir.path(), "recadd");
    to_save_prompt(s);
    const auto start = Clock::now();
    s.send("y");
    // Timed to the moment the next form shows, with no wait for the output to pause.
    ASSERT_TRUE(s.wait_for("NEXT RECORD ?", 5000, 0)) << s.screen_dump();
    save_us = micros_since(start);
  }
  std::mt19937 rng(6);
  // The range runs 30% past the measured time so that some signals come after the save: a save of
  // 2000 us gives delays from 0 to 2600. The fixed seed repeats the generator's sequence, but the
  // delays still scale with the measured time.
  std::uniform_int_distribution<long long> delay(0, save_us * 13 / 10);
  int nothing = 0, record_only = 0, both = 0;
  for (int trial = 1, trials = rec::e2e::kill_trials(24); trial <= trials; ++trial) {
    const int sig = kSignals[trial % 3];
    DataDir dir;
    vendors(dir);
    PtySession s(dir.path(), "recadd");
    to_save_prompt(s);
    // Drawn before the key is sent, so that only the sleep lies between the answer and the signal.
    const long long wait = delay(rng);
    s.send("y");
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    s.signal(sig);
    const int status = s.wait_exit();
    const std::string what = "trial " + std::to_string(trial) + ", " + sigabbrev_np(sig) + " after " +
                             std::to_string(wait) + " us";
    EXPECT_NE(status, -1) << what;
    expect_recadd_files_whole(dir, what);
    if (sig != SIGKILL) expect_modes_restored(s);
    const bool record = dir.read("QKvend.dat") != kSeven, counter = dir.read("QKvend.idx") != " 7 \r\n";
    // Each trial falls in exactly one of the three tallies, so their sum is the number of trials.
    // A changed counter without a changed record would land here, but the check of the files has
    // already failed it.
    nothing += !record;
    record_only += record && !counter;
    both += record && counter;
    ++faults::figures().kill_points;
  }
  std::printf("[ figures  ] recadd stopped %d times in a %lld us save: %d before the record, %d between record and "
              "counter, %d after both\n",
              nothing + record_only + both, save_us, nothing, record_only, both);
}

// Here the save changes a record in the middle of existing data instead of adding one, so the only
// good outcomes are the whole old file and the whole edited one.
TEST(Signals, RecviewStoppedAtRandomMomentsOfItsSave) {
  const std::string five = test::numbered_records(5, "Book", {"field of {n}"});
  std::string edited = five;
  // Record 1 is replaced by one of equal length, so the file stays at 4725 bytes and the other
  // four records keep their places.
  edited.replace(0, kRecord, test::record_bytes("Edited", {"field of 1"}));
  // Opens the first record for editing and stops at the save prompt. "Edited" is as long as the
  // "Book 1" it takes the place of, and the field is left alone, which is what the expected record
  // assumes.
  const auto to_prompt = [&](PtySession& s) {
    ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for("Record No.:")) << s.screen_dump();
    s.send("e");
    ASSERT_TRUE(s.wait_for("Edit record No.:")) << s.screen_dump();
    s.send("Edited");
    s.send(keys::ctrl_f10);
    ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  };
  long long save_us = 0;
  {
    DataDir dir;
    dir.write("template.idx", "2\r\n");
    dir.write("QKbook.dat", five);
    PtySession s(dir.path(), "recview");
    to_prompt(s);
    const auto start = Clock::now();
    s.send("y");
    // The end of the save is taken from the hand-over to the menu, and the file is then read to
    // prove that the edit was in place by that time.
    ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();
    save_us = micros_since(start);
    ASSERT_TRUE(dir.read("QKbook.dat") == edited);
  }
  std::mt19937 rng(7);
  std::uniform_int_distribution<long long> delay(0, save_us * 13 / 10);
  for (int trial = 1, trials = rec::e2e::kill_trials(15); trial <= trials; ++trial) {
    const int sig = kSignals[trial % 3];
    DataDir dir;
    dir.write("template.idx", "2\r\n");
    dir.write("QKbook.dat", five);
    PtySession s(dir.path(), "recview");
    to_prompt(s);
    const long long wait = delay(rng);
    s.send("y");
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    s.signal(sig);
    s.wait_exit();
    const std::string now = dir.read("QKbook.dat");
    EXPECT_TRUE(now == five || now == edited) << "trial " << trial << ", " << sigabbrev_np(sig) << " after " << wait
                                              << " us: neither the old record nor the edit";
    // The save may not leave a second file behind under the lower-case name.
    EXPECT_FALSE(dir.exists("qkbook.dat"));
    if (sig != SIGKILL) expect_modes_restored(s);
    ++faults::figures().kill_points;
  }
}

// The sort needs no key to begin, so its clock starts before the program does and the measured
// time includes start-up. One undisturbed run supplies the sorted bytes that the trials are
// compared with.
TEST(Signals, RecsortTerminatedOrHungUpAtRandomMoments) {
  // Kills of the sort are tried with the sort's own end-to-end tests; here
  // the signals it handles, and its terminal going away, mid-sort.
  const std::string before = [] {
    std::string out;
    std::mt19937 rng(41);
    // Keys can repeat among 6000 draws from 100000. Records with equal keys are identical byte for
    // byte, so the order the sort gives them cannot upset the comparison.
    for (int i = 0; i < 6000; ++i) out += test::record_bytes("key " + std::to_string(rng() % 100000));
    return out;
  }();
  long long sort_us = 0;
  std::string sorted;
  {
    DataDir dir;
    dir.write("template.idx", "5\r\n");
    dir.write("qkcoins.dat", before);
    const auto start = Clock::now();
    PtySession s(dir.path(), "recsort");
    ASSERT_TRUE(dir.wait_for_master(30000)) << s.screen_dump();
    sort_us = micros_since(start);
    sorted = dir.read("qkcoins.dat");
    // If the input were already in order, old and sorted files would be the same and the trials
    // would prove nothing.
    ASSERT_NE(sorted, before);
  }
  std::mt19937 rng(8);
  std::uniform_int_distribution<long long> delay(0, sort_us * 11 / 10);
  for (int trial = 1, trials = rec::e2e::kill_trials(12); trial <= trials; ++trial) {
    DataDir dir;
    dir.write("template.idx", "5\r\n");
    dir.write("qkcoins.dat", before);
    PtySession s(dir.path(), "recsort");
    const long long wait = delay(rng);
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    // Trial 1 sends TERM, trial 2 HUP, and trial 3 closes the terminal without sending a signal
    // itself.
    const char* how = trial % 3 == 0 ? "terminal closed" : trial % 3 == 1 ? "TERM" : "HUP";
    if (trial % 3 == 0) s.close_terminal();
    else s.signal(trial % 3 == 1 ? SIGTERM : SIGHUP);
    EXPECT_NE(s.wait_exit(10000), -1) << how;
    const std::string now = dir.read("qkcoins.dat");
    EXPECT_TRUE(now == before || now == sorted) << "trial " << trial << ", " << how << " after " << wait << " us";
    ++faults::figures().kill_points;
  }
}

TEST(Signals, RectoolImportStoppedAtRandomMoments) {
  // Enough records that the stops land in the reading, the writing of the
  // new record file, its rename and the counter's write.
  std::string csv = "record,keyword";
  // The header has 25 columns: record, keyword and 23 fields. Each row below matches it with three
  // filled columns and 22 trailing commas for the empty ones.
  for (int f = 1; f <= 23; ++f) csv += ",field " + std::to_string(f);
  csv += "\r\n";
  constexpr int kImported = 5000;
  for (int i = 1; i <= kImported; ++i) csv += std::to_string(i) + ",Imported " + std::to_string(i) + ",line " +
                                              std::to_string(i) + std::string(22, ',') + "\r\n";
  StartOptions import;
  import.args = {"-t", "7", "import", "in.csv"};

  long long import_us = 0;
  std::string imported;
  {
    DataDir dir;
    vendors(dir);
    dir.write("in.csv", csv);
    const auto start = Clock::now();
    PtySession s(dir.path(), "rectool", import);
    ASSERT_EQ(s.wait_exit(30000), 0) << s.screen_dump();
    import_us = micros_since(start);
    imported = dir.read("QKvend.dat");
    // The import adds to the seven records already there: 5007 records of 945 bytes are 4731615
    // bytes.
    ASSERT_EQ(imported.size(), (7u + kImported) * kRecord);
    ASSERT_EQ(dir.read("QKvend.idx"), counter_line(7 + kImported));
  }
  std::mt19937 rng(9);
  std::uniform_int_distribution<long long> delay(0, import_us * 11 / 10);
  int old_seen = 0, records_only = 0, both = 0;
  for (int trial = 1, trials = rec::e2e::kill_trials(15); trial <= trials; ++trial) {
    const int sig = kSignals[trial % 3];
    DataDir dir;
    vendors(dir);
    dir.write("in.csv", csv);
    PtySession s(dir.path(), "rectool", import);
    const long long wait = delay(rng);
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    s.signal(sig);
    // The status itself is left open, because a long delay can let the import finish before the
    // signal arrives.
    EXPECT_NE(s.wait_exit(10000), -1);
    const std::string what = "trial " + std::to_string(trial) + ", " + sigabbrev_np(sig) + " after " +
                             std::to_string(wait) + " us";
    const std::string records = dir.read("QKvend.dat"), counter = dir.read("QKvend.idx");
    // All or none of the records, and a counter that names no record not there.
    EXPECT_TRUE(records == kSeven || records == imported) << what << ": " << records.size() << " bytes";
    // The high counter, 5007, passes only together with the imported records; the old one passes
    // with either file.
    EXPECT_TRUE(counter == counter_line(7) || (counter == counter_line(7 + kImported) && records == imported))
        << what << ": " << counter;
    faults::figures().records_lost += records.compare(0, kSeven.size(), kSeven) == 0 ? 0 : 7;
    // Files that match no expected state enter none of these tallies, so the printed number of
    // stops can be lower than the number of trials.
    old_seen += records == kSeven;
    records_only += records == imported && counter == counter_line(7);
    both += records == imported && counter != counter_line(7);
    ++faults::figures().kill_points;
  }
  std::printf("[ figures  ] rectool import of %d records stopped %d times in a %lld us run: %d before the new file, "
              "%d between it and the counter, %d after both\n",
              kImported, old_seen + records_only + both, import_us, old_seen, records_only, both);
}

TEST(Signals, TerminatedWhileWaitingForAKeyGivesTheTerminalBack) {
  struct Case {
    const char* program;
    const char* waits_for;  // on screen once the program waits
  };
  const Case cases[] = {{"recview", "<ENTER> ACCEPT"}, {"recadd", "END OF FILE."}, {"master", "MAIN MENU"}};
  for (const Case& c : cases)
    for (int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.program) + ", " + sigabbrev_np(sig));
      DataDir dir;
      vendors(dir);
      PtySession s(dir.path(), c.program);
      ASSERT_TRUE(s.wait_for(c.waits_for)) << s.screen_dump();
      if (std::string(c.program) == "recadd") {
        s.send("Half");  // typed, not saved
        // Waits until the letters show, so that the signal finds a half-filled form and not unread
        // input.
        ASSERT_TRUE(s.wait_for("Half", 5000, 0)) << s.screen_dump();
      }
      // Marks where the output stood before the signal, so that the escape sequences searched for
      // below must have been written in answer to it.
      const size_t before = s.transcript().size();
      s.signal(sig);
      // That is 143 for TERM and 129 for HUP.
      EXPECT_EQ(s.wait_exit(), 128 + sig);
      expect_modes_restored(s);
      // The alternate screen left and the cursor shown again.
      const std::string tail = s.transcript().substr(before);
      EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos);
      EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos);
      EXPECT_TRUE(dir.read("QKvend.dat") == kSeven);
      EXPECT_EQ(dir.read("QKvend.idx"), " 7 \r\n");
      // A program told to stop must not start the menu on its way out.
      EXPECT_EQ(dir.master_starts(), 0);
    }
}

TEST(Signals, TheTerminalClosedUnderTheProgramEndsIt) {
  struct Case {
    const char* name;
    const char* program;
    // Raw bytes sent once the program's first text shows. For the save prompt they are Enter, "e"
    // and the escape sequence of Ctrl-F10, the same path as in the edit test above.
    const char* keys;
    const char* waits_for;
  };
  const Case cases[] = {
      {"recview's list", "recview", "", "<ENTER> ACCEPT"},
      {"recview's save prompt", "recview", "\re\x1b[21;5~", "Save the record ? Y/N"},
      {"recadd's form", "recadd", "Half", "END OF FILE."},
      {"the menu", "master", "", "MAIN MENU"},
      {"the error box", "recsort", "", "We've got a problem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataDir dir;
    vendors(dir);
    if (std::string(c.program) == "recsort") dir.write("template.idx", "");  // the box: the file holds no number
    PtySession s(dir.path(), c.program);
    // Both recview cases start at the list, so that text is awaited first and the case's own text
    // only after its keys. The other programs wait for the same text twice.
    ASSERT_TRUE(s.wait_for(std::string(c.program) == "recview" ? "<ENTER> ACCEPT" : c.waits_for)) << s.screen_dump();
    s.send(c.keys);
    ASSERT_TRUE(s.wait_for(c.waits_for)) << s.screen_dump();
    s.close_terminal();
    // It ends at once rather than spinning on a terminal that is gone.
    const auto start = Clock::now();
    EXPECT_NE(s.wait_exit(3000), -1);
    EXPECT_LT(micros_since(start), 3'000'000);
    EXPECT_TRUE(dir.read("QKvend.dat") == kSeven);
    EXPECT_EQ(dir.read("QKvend.idx"), " 7 \r\n");
    EXPECT_EQ(dir.master_starts(), 0);
  }
}
