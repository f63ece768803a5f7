// I/O failures while saving: no stored record is lost, and the next start
// appends after whatever reached the disk.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include "recadd_fixture.hpp"

using namespace rec;
using namespace rec::test;

namespace {

// Passes the scripted keys on and runs an action when the first "y" (the
// answer to the save prompt) is read, so that a fault can be armed for
// exactly the calls of the save path.
class HookedKeys final : public Keyboard {
 public:
  HookedKeys(Keyboard& inner, std::function<void()> at_yes) : inner_(inner), at_yes_(std::move(at_yes)) {}
  std::optional<Key> poll() override { return seen(inner_.poll()); }
  Key wait_key() override { return *seen(inner_.wait_key()); }

 private:
  std::optional<Key> seen(std::optional<Key> k) {
    if (k && *k == Key::plain('y') && at_yes_) std::exchange(at_yes_, nullptr)();
    return k;
  }
  Keyboard& inner_;
  std::function<void()> at_yes_;
};

const std::string kSeven = entries(7);

struct Faulted : RecaddRun {
  Faulted() { setup("7\r\n", "QKvend.dat", kSeven, "QKvend.idx", " 7 \r\n"); }
  // One record typed and saved with the action run at the save prompt's Y.
  void save_with(const std::function<void()>& at_yes) {
    fill("Typed", "in the form").keys("y").keys("n");
    h.keys.keys.push_back(Key::plain('x'));  // the key for the error box, if one comes
    HookedKeys hooked(h.keys, at_yes);
    Console console{h.screen, hooked, h.sound, h.printer, h.handover, h.files};
    run_on(console);
  }
  // A clean second start that saves one more record.
  void save_another() {
    h.files.arm(0, 0);
    h.keys.keys.clear();
    fill("Later", "second start").keys("y").keys("n");
    run();
  }
};

}  // namespace

TEST(RecaddFaults, AFailureAtEveryCallOfTheSavePath) {
  const std::string typed = record_bytes("Typed", {"in the form"});
  const std::string later = record_bytes("Later", {"second start"});
  for (int err : {EIO, ENOSPC}) {
    bool reached_the_end = false;
    for (int n = 1; n <= 60 && !reached_the_end; ++n) {
      SCOPED_TRACE("call " + std::to_string(n) + " of the save path, errno " + std::to_string(err));
      Faulted run;
      run.save_with([&] { run.h.files.arm(n, err); });
      reached_the_end = !run.h.files.failed;
      ASSERT_TRUE(run.ending.has_value());
      EXPECT_EQ(run.h.handover.master_starts, 1);
      // Every failure shows the box, except those that cost nothing (a
      // failed look-up of a name, closing the directory after its sync).
      const bool box = run.error_box_says(err == EIO ? kDeviceError : kErrorHasOccured);
      if (run.h.files.failed && !box) {
        EXPECT_EQ(run.h.read_file("QKvend.idx"), " 8 \r\n");
      }

      const std::string records = run.h.read_file("QKvend.dat");
      const std::string counter = run.h.read_file("QKvend.idx");
      const bool record_kept = records == kSeven + typed;
      EXPECT_TRUE(records == kSeven || record_kept) << records.size() << " bytes";
      EXPECT_TRUE(counter == " 7 \r\n" || counter == " 8 \r\n") << counter;
      if (counter == " 8 \r\n") {
        EXPECT_TRUE(record_kept) << "the counter names a record that is not there";
      }
      EXPECT_FALSE(run.h.exists("QKvend.idx.new"));

      // The next start appends after what is on disk and never over it.
      run.save_another();
      const std::string expected = kSeven + (record_kept ? typed : "") + later;
      EXPECT_EQ(run.h.read_file("QKvend.dat"), expected);
      EXPECT_EQ(run.h.read_file("QKvend.idx"), counter_line(static_cast<long>(expected.size() / kRecordSize)));
    }
    EXPECT_TRUE(reached_the_end);
  }
}

TEST(RecaddFaults, ARecordThatCannotBeWrittenLeavesBothFilesAsTheyWere) {
  // Read-only storage refuses the write itself (the test runs as root, so
  // file modes would not stop it).
  Faulted run;
  run.save_with([&] { run.h.files.arm_kind(FileCall::pwrite, 1, EROFS); });
  ASSERT_TRUE(run.h.files.failed);
  EXPECT_TRUE(run.error_box_says(kErrorHasOccured)) << run.h.row(19);
  EXPECT_EQ(run.h.handover.master_starts, 1);
  EXPECT_EQ(run.h.read_file("QKvend.dat"), kSeven);
  EXPECT_EQ(run.h.read_file("QKvend.idx"), " 7 \r\n");
}

TEST(RecaddFaults, AFileSizeLimitCutsTheWriteShortAndNothingOfItStays) {
  Faulted run;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  run.save_with([&] {
    // Room for 100 bytes of the new record only.
    rlimit tight = saved;
    tight.rlim_cur = 7 * kRecordSize + 100;
    setrlimit(RLIMIT_FSIZE, &tight);
  });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_TRUE(run.error_box_says(kErrorHasOccured)) << run.h.row(19);
  EXPECT_EQ(run.h.read_file("QKvend.dat"), kSeven);
  EXPECT_EQ(run.h.read_file("QKvend.idx"), " 7 \r\n");
}

TEST(RecaddFaults, AFailureBetweenRecordAndCounterKeepsTheRecordAndTheNextStartAppends) {
  Faulted run;
  // The counter's temporary file cannot be created: the disk is full. The
  // save opens the lock file, the record file, then that one.
  run.save_with([&] { run.h.files.arm_kind(test::FileCall::open, 3, ENOSPC); });
  ASSERT_TRUE(run.h.files.failed);
  EXPECT_TRUE(run.error_box_says(kErrorHasOccured)) << run.h.row(19);
  EXPECT_EQ(run.h.read_file("QKvend.dat"), kSeven + record_bytes("Typed", {"in the form"}));
  EXPECT_EQ(run.h.read_file("QKvend.idx"), " 7 \r\n");

  run.save_another();
  EXPECT_EQ(run.h.read_file("QKvend.dat"),
            kSeven + record_bytes("Typed", {"in the form"}) + record_bytes("Later", {"second start"}));
  EXPECT_EQ(run.h.read_file("QKvend.idx"), " 9 \r\n");
}
