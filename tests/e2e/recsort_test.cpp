// The real recsort in a pseudo-terminal: the sorted bytes on disk, the notice
// as the terminal shows it, and the record file kept whole through a
// read-only directory, a file-size limit and a kill at any moment.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../unit/recsort/recsort_pass_reference.hpp"
#include "pty_session.hpp"

using namespace rec::e2e;
namespace ref = recsort_reference;

namespace {

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The same order by a plain stable sort, for files too large for the
// pass-by-pass reference (which the unit tests hold the sort to).
std::string stable_sorted(const std::string& file) {
  const size_t n = file.size() / ref::kRecord;
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::vector<std::string> keys(n);
  for (size_t i = 0; i < n; ++i) keys[i] = ref::key_of(file.substr(i * ref::kRecord, ref::kKeyword));
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return ref::compare_keys(keys[a], keys[b]) < 0; });
  std::string out;
  for (size_t i : order) out += file.substr(i * ref::kRecord, ref::kRecord);
  return out;
}

// Makes the data directory refuse new entries, even to root, for the life
// of the object.
class ReadOnlyDirectory {
 public:
  explicit ReadOnlyDirectory(const std::filesystem::path& dir) : dir_(dir) {
    if (::geteuid() != 0) {
      std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
      ok_ = true;
      return;
    }
    fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~ReadOnlyDirectory() {
    if (fd_ >= 0) {
      int flags = 0;
      if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
      }
      ::close(fd_);
    } else {
      std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    }
  }
  bool ok() const { return ok_; }

 private:
  std::filesystem::path dir_;
  int fd_ = -1;
  bool ok_ = false;
};

// How long the sort of the file takes here, run once undisturbed; 0 where it
// did not end in the sorted file (a failure is added).
std::chrono::microseconds undisturbed_sort(const std::string& before, const std::string& sorted) {
  DataDir dir;
  dir.write("template.idx", "7");
  dir.write("qkvend.dat", before);
  const auto start = std::chrono::steady_clock::now();
  PtySession s(dir.path(), "recsort");
  if (!dir.wait_for_master(30000) || dir.read("qkvend.dat") != sorted) {
    ADD_FAILURE() << s.screen_dump();
    return {};
  }
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

void expect_error_box(PtySession& s, const DataDir& dir) {
  ASSERT_TRUE(s.wait_for("We've got a problem")) << s.screen_dump();
  EXPECT_EQ(s.text(19, 19, 46), "             ERROR HAS OCCURED                ") << s.screen_dump();
  EXPECT_EQ(s.colour(19, 25), (CellColour{10, 6}));
  EXPECT_EQ(dir.master_starts(), 0);
  s.send("x");
  ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();
}

}  // namespace

TEST(Recsort, SortsTheFileAsThePassesWouldAndLeavesTheNoticeForMaster) {
  DataDir dir;
  dir.write("template.idx", "4\r\n");
  const std::string before = ref::generate(600, ref::Keys::few_letters, 321, 5);
  dir.write("QKCASET.DAT", before);
  dir.write("temp.dat", std::string(700 * 945, 'x'));  // a leftover, larger than the file
  PtySession s(dir.path(), "recsort");
  ASSERT_TRUE(dir.wait_for_master()) << s.screen_dump();

  EXPECT_TRUE(dir.read("QKCASET.DAT") == ref::pass_sort(before));
  EXPECT_FALSE(dir.exists("temp.dat"));
  EXPECT_FALSE(dir.exists("qkcaset.dat"));

  s.wait_until([&] { return s.text(18, 18, 22) == "╚" + times("═", 20) + "╝"; });
  EXPECT_EQ(s.text(15, 18, 22), "╔" + times("═", 20) + "╗") << s.screen_dump();
  EXPECT_EQ(s.text(16, 18, 22), "║      Sorting...    ║");
  EXPECT_EQ(s.text(17, 18, 22), "║  It may take time  ║");
  EXPECT_EQ(s.text(18, 18, 22), "╚" + times("═", 20) + "╝");
  for (int r = 15; r <= 18; ++r)
    for (int c = 18; c <= 39; ++c) EXPECT_EQ(s.colour(r, c), (CellColour{11, 6})) << r << "," << c;
  EXPECT_EQ(s.row(14), std::string(80, ' '));
  EXPECT_EQ(s.text(16, 1, 17), std::string(17, ' '));
  EXPECT_EQ(s.text(16, 40, 41), std::string(41, ' '));
}

TEST(Recsort, ReadOnlyDirectoryShowsTheBoxAndKeepsTheRecordFile) {
  DataDir dir;
  dir.write("template.idx", "2");
  const std::string before = ref::generate(30, ref::Keys::random_bytes, 0, 9);
  dir.write("qkbook.dat", before);
  dir.write("master-started", "");  // the stand-in menu cannot create its log now
  {
    ReadOnlyDirectory read_only(dir.path());
    if (!read_only.ok()) GTEST_SKIP() << "this file system cannot make a directory read-only to root";
    PtySession s(dir.path(), "recsort");
    expect_error_box(s, dir);
  }
  EXPECT_TRUE(dir.read("qkbook.dat") == before);
  EXPECT_FALSE(dir.exists("temp.dat"));
}

TEST(Recsort, FileSizeLimitTooSmallForTempDatShowsTheBoxAndKeepsTheRecordFile) {
  DataDir dir;
  dir.write("template.idx", "2");
  const std::string before = ref::generate(500, ref::Keys::random_bytes, 0, 4);
  dir.write("qkbook.dat", before);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the child is to run under the limit: set it around the fork.
  rlimit limited = old;
  limited.rlim_cur = 100 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  PtySession s(dir.path(), "recsort");
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  expect_error_box(s, dir);
  EXPECT_TRUE(dir.read("qkbook.dat") == before);
  EXPECT_LE(dir.read("temp.dat").size(), 100u * 1024);
}

TEST(Recsort, KilledAtAnyMomentLeavesTheOldRecordsOrTheSortedOnes) {
  const std::string before = ref::generate(20000, ref::Keys::random_bytes, 0, 2024);
  const std::string sorted = stable_sorted(before);

  const auto duration = undisturbed_sort(before, sorted);
  ASSERT_GT(duration.count(), 0);

  std::mt19937 rng(20240);
  // Over the whole run and a little past it, so that kills land before, in
  // and after the writing of temp.dat and around the rename.
  std::uniform_int_distribution<long long> delay(0, duration.count() * 11 / 10);
  int old_seen = 0, sorted_seen = 0, partial_copies = 0;
  for (int trial = 1, trials = rec::e2e::kill_trials(20); trial <= trials; ++trial) {
    DataDir dir;
    dir.write("template.idx", "7");
    dir.write("qkvend.dat", before);
    const auto wait = std::chrono::microseconds(delay(rng));
    PtySession s(dir.path(), "recsort");
    std::this_thread::sleep_for(wait);
    ::kill(s.pid(), SIGKILL);
    s.wait_exit();
    const std::string now = dir.read("qkvend.dat");
    const bool is_old = now == before, is_sorted = now == sorted;
    EXPECT_TRUE(is_old || is_sorted) << "trial " << trial << ", killed after " << wait.count() << " us: "
                                     << now.size() << " bytes";
    old_seen += is_old;
    sorted_seen += is_sorted;
    partial_copies += dir.exists("temp.dat") && dir.read("temp.dat").size() < before.size();
  }
  std::printf("kills: %d left the old records (%d with a partial temp.dat), %d the sorted ones; a run takes %lld us\n",
              old_seen, partial_copies, sorted_seen, static_cast<long long>(duration.count()));
}

// Another program, ignoring the lock, cutting the record file short (within
// its last page and across many), growing it or putting another file in its
// place at a random moment of the real sort: the program shows the box and
// keeps what the other program left, or sorts the file as it was when the
// sort looked at it and hands over; it is never ended by a signal.
TEST(Recsort, ARecordFileChangedAtAnyMomentByAnotherProgramNeverEndsItBySignal) {
  const std::string before = ref::generate(20000, ref::Keys::random_bytes, 0, 77);
  const std::string sorted = stable_sorted(before);
  const std::string other = ref::generate(50, ref::Keys::random_bytes, 0, 78);
  const std::string extra = other.substr(0, ref::kRecord);
  struct Change {
    const char* name;
    std::function<void(const DataDir&)> make;
    std::string leaves;        // the record file as the other program leaves it
    std::string after_rename;  // the same change made to the sorted file
  };
  const auto append = [](const DataDir& dir, const std::string& bytes) {
    const int fd = ::open((dir.path() / "qkvend.dat").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };
  const size_t far_cut = 3001 * ref::kRecord + 10, near_cut = before.size() - 100;
  const std::vector<Change> changes = {
      {"cut across many pages", [&](const DataDir& d) { std::filesystem::resize_file(d.path() / "qkvend.dat", far_cut); },
       before.substr(0, far_cut), sorted.substr(0, far_cut)},
      {"cut within the last page", [&](const DataDir& d) { std::filesystem::resize_file(d.path() / "qkvend.dat", near_cut); },
       before.substr(0, near_cut), sorted.substr(0, near_cut)},
      {"grown", [&](const DataDir& d) { append(d, extra); }, before + extra, sorted + extra},
      {"replaced",
       [&](const DataDir& d) {
         d.write("other.tmp", other);
         std::filesystem::rename(d.path() / "other.tmp", d.path() / "qkvend.dat");
       },
       other, other},
  };

  const auto duration = undisturbed_sort(before, sorted);
  ASSERT_GT(duration.count(), 0);
  std::mt19937 rng(7701);
  std::uniform_int_distribution<long long> delay(0, duration.count());
  for (const Change& change : changes) {
    int boxes = 0, sorts = 0;
    for (int trial = 1, trials = rec::e2e::kill_trials(6); trial <= trials; ++trial) {
      SCOPED_TRACE(std::string(change.name) + ", trial " + std::to_string(trial));
      DataDir dir;
      dir.write("template.idx", "7");
      dir.write("qkvend.dat", before);
      PtySession s(dir.path(), "recsort");
      std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
      change.make(dir);
      const auto box = [&] { return s.text(18, 31, 21) == " We've got a problem "; };
      ASSERT_TRUE(s.wait_until([&] { return box() || dir.master_starts() > 0 || !s.running(); }, 30000))
          << s.screen_dump();
      ASSERT_TRUE(s.running()) << "ended with status " << s.wait_exit();
      const std::string now = dir.read("qkvend.dat");
      if (box()) {
        ++boxes;
        EXPECT_TRUE(now == change.leaves) << now.size() << " bytes";
        EXPECT_FALSE(dir.exists("temp.dat"));
        s.send("x");
        EXPECT_TRUE(dir.wait_for_master());
      } else {
        ++sorts;
        EXPECT_TRUE(now == stable_sorted(change.leaves) || now == change.after_rename) << now.size() << " bytes";
      }
    }
    std::printf("%s: %d boxes, %d sorts\n", change.name, boxes, sorts);
  }
}
