// recsort as the user meets it: the cleared screen, the notice, the file of
// the chosen template, the menu afterwards, and the error box on failures.
#include <fcntl.h>
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "headless_console.hpp"
#include "record_sorter.hpp"
#include "recsort.hpp"
#include "recsort_pass_reference.hpp"
#include "screen/screen.hpp"

using namespace rec;
namespace ref = recsort_reference;

namespace {

const std::string kUnsorted = test::record_bytes("pear", {"1"}) + test::record_bytes("Apple", {"2"}) +
                              test::record_bytes("fig", {"3"});
const std::string kSorted = test::record_bytes("Apple", {"2"}) + test::record_bytes("fig", {"3"}) +
                            test::record_bytes("pear", {"1"});

std::string message_row(const test::HeadlessConsole& h) { return h.text(19, 19, 46); }
bool box_shown(const test::HeadlessConsole& h) { return h.text(18, 31, 21) == " We've got a problem "; }

// Makes the n-th call of one kind of file operation fail with an errno; the
// kinds are counted apart so that a case names "the first write" plainly.
class FailingCall final : public test::ForwardingFiles {
 public:
  FailingCall(std::string op, int nth, int err) : op_(std::move(op)), nth_(nth), err_(err) {}

  int open(const std::string& p, int f, mode_t m) override { return trip("open") ? -1 : real_.open(p, f, m); }
  ssize_t pread(int fd, void* b, size_t n, off_t at) override { return trip("pread") ? -1 : real_.pread(fd, b, n, at); }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t at) override {
    if (!trip("pwrite")) return real_.pwrite(fd, b, n, at);
    // As a size limit or a full disk does it: part of the data, then the error.
    real_.pwrite(fd, b, n / 2, at);
    errno = err_;
    return -1;
  }
  ssize_t pwritev(int fd, const iovec* p, int count, off_t at) override {
    if (!trip("pwritev")) return real_.pwritev(fd, p, count, at);
    real_.pwritev(fd, p, (count + 1) / 2, at);
    errno = err_;
    return -1;
  }
  void* map(int fd, size_t n) override { return trip("map") ? MAP_FAILED : real_.map(fd, n); }
  int unmap(void* at, size_t n) override { return trip("unmap") ? -1 : real_.unmap(at, n); }
  off_t size(int fd) override { return trip("size") ? -1 : real_.size(fd); }
  int status(int fd, struct stat& st) override { return trip("status") ? -1 : real_.status(fd, st); }
  int fsync(int fd) override { return trip("fsync") ? -1 : real_.fsync(fd); }
  int close(int fd) override {
    const bool t = trip("close");
    const int r = real_.close(fd);
    if (t) errno = err_;
    return t ? -1 : r;
  }
  int rename(const std::string& a, const std::string& b) override { return trip("rename") ? -1 : real_.rename(a, b); }
  int unlink(const std::string& p) override { return trip("unlink") ? -1 : real_.unlink(p); }
  int ftruncate(int fd, off_t l) override { return trip("ftruncate") ? -1 : real_.ftruncate(fd, l); }
  int list(const std::string& d, std::vector<std::string>& n) override { return trip("list") ? -1 : real_.list(d, n); }

 private:
  bool trip(const char* op) {
    if (op_ != op || ++count_ != nth_) return false;
    errno = err_;
    return true;
  }
  std::string op_;
  int nth_, err_, count_ = 0;
};

}  // namespace

TEST(RecsortProgram, ClearsInTheStartingColoursDrawsTheNoticeAndStartsMaster) {
  for (const auto& [fg, bg] : {std::pair{7, 0}, std::pair{2, 1}}) {
    test::HeadlessConsole h;
    h.write_file("template.idx", "2\r\n");
    h.write_file("qkbook.dat", kUnsorted);
    h.screen.color(fg, bg);
    h.screen.locate(3, 3);
    h.screen.print("left over");
    const Ending e = run_recsort(h.console);
    EXPECT_TRUE(e.start_master);
    EXPECT_EQ(h.handover.master_starts, 1);
    EXPECT_EQ(h.read_file("qkbook.dat"), kSorted);

    const std::string top = repeat(201, 1) + repeat(205, 20) + repeat(187, 1);
    const std::string bottom = repeat(200, 1) + repeat(205, 20) + repeat(188, 1);
    EXPECT_TRUE(h.shows(15, 18, top, 11, 6));
    EXPECT_TRUE(h.shows(16, 18, repeat(186, 1) + "      Sorting...    " + repeat(186, 1), 11, 6));
    EXPECT_TRUE(h.shows(17, 18, repeat(186, 1) + "  It may take time  " + repeat(186, 1), 11, 6));
    EXPECT_TRUE(h.shows(18, 18, bottom, 11, 6));
    // Everything else is the cleared screen, and the notice was the last thing drawn.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (r < 15 || r > 18 || c < 18 || c > 39) {
          ASSERT_TRUE(h.shows(r, c, " ", fg, bg)) << r << "," << c;
        }
    EXPECT_EQ(h.screen.row(), 19);
    EXPECT_EQ(h.screen.column(), 1);
    EXPECT_FALSE(h.screen.cursor().visible);
    EXPECT_TRUE(h.sound.events.empty());
  }
}

TEST(RecsortProgram, SortsTheFileOfTheChosenTemplate) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", "QKaddr.dat"},   {"2", "qkbook.dat"},  {"3.0", "qkmaga.dat"}, {" 12 \r\n", "qkbusin.dat"},
      {"13", "qknone.dat"},  {"0", "qknone.dat"},  {"14", "qknone.dat"},  {"2.5", "qknone.dat"},
      {"-1", "qknone.dat"},  {"book", "qknone.dat"},
  };
  for (const auto& [number, file] : cases) {
    test::HeadlessConsole h;
    h.write_file("template.idx", number);
    h.write_file(file, kUnsorted);
    run_recsort(h.console);
    EXPECT_EQ(h.read_file(file), kSorted) << "template.idx holding \"" << number << "\"";
    EXPECT_EQ(h.handover.master_starts, 1);
    // template.idx, the record file and the lock file: no scratch file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir()), {}), 3) << number;
  }
}

TEST(RecsortProgram, AnySpellingOfTheNameIsSortedUnderItsOwnName) {
  test::HeadlessConsole h;
  h.write_file("template.idx", "2");
  h.write_file("QKBOOK.DAT", kUnsorted);
  h.write_file("TEMP.DAT", std::string(5000, 'x'));
  run_recsort(h.console);
  EXPECT_EQ(h.read_file("QKBOOK.DAT"), kSorted);
  EXPECT_FALSE(h.exists("qkbook.dat"));
  EXPECT_FALSE(h.exists("TEMP.DAT"));
  EXPECT_FALSE(h.exists("temp.dat"));
}

TEST(RecsortProgram, AwkwardRecordFiles) {
  const std::string two = test::record_bytes("b") + test::record_bytes("a");
  struct Case {
    const char* name;
    bool present;
    std::string before;
    std::string leftover_temp;  // temp.dat from an interrupted sort, if any
    std::string after;
  } cases[] = {
      {"no record file: an empty one is left", false, "", "", ""},
      {"an empty file", true, "", "", ""},
      {"one record", true, test::record_bytes("only"), "", test::record_bytes("only")},
      {"2000 bytes end as 1890", true, two + std::string(110, 'z'), "", ref::pass_sort(two)},
      {"a leftover temp.dat larger than the file adds nothing", true, kUnsorted, std::string(20 * 945, 'q'), kSorted},
      {"a leftover temp.dat and an empty file", true, "", kUnsorted, ""},
  };
  for (const auto& c : cases) {
    test::HeadlessConsole h;
    h.write_file("template.idx", "5");
    if (c.present) h.write_file("qkcoins.dat", c.before);
    if (!c.leftover_temp.empty()) h.write_file("temp.dat", c.leftover_temp);
    run_recsort(h.console);
    EXPECT_FALSE(box_shown(h)) << c.name;
    ASSERT_TRUE(h.exists("qkcoins.dat")) << c.name;
    EXPECT_TRUE(h.read_file("qkcoins.dat") == c.after) << c.name << ": " << h.read_file("qkcoins.dat").size() << " bytes";
    EXPECT_FALSE(h.exists("temp.dat")) << c.name;
    EXPECT_EQ(h.handover.master_starts, 1) << c.name;
  }
}

TEST(RecsortProgram, MissingTemplateIndexTouchesNoFile) {
  test::HeadlessConsole h;
  h.type("x");
  run_recsort(h.console);
  EXPECT_EQ(message_row(h), "               FILE NOT FOUND                 ");
  EXPECT_EQ(h.sound.alerts(1), 1);
  EXPECT_EQ(h.handover.master_starts, 1);
  EXPECT_TRUE(std::filesystem::is_empty(h.dir()));
  EXPECT_TRUE(h.shows(1, 1, std::string(80, ' '), 7, 0));  // cleared before the trap was armed
}

TEST(RecsortProgram, FailuresShowTheBoxAndLeaveTheRecordFileWhole) {
  struct Case {
    const char* name;
    const char* op;
    int nth;
    int err;
    const char* message;
    bool notice;      // drawn before the failure
    bool sorted;      // the rename had already happened
  } cases[] = {
      {"record file cannot be opened", "open", 2, EACCES, "             ERROR HAS OCCURED                ", false, false},
      {"temp.dat cannot be created", "open", 3, EROFS, "             ERROR HAS OCCURED                ", false, false},
      {"size of the record file", "status", 3, EINVAL, "            ILLEGAL FUNCTION CALL             ", true, false},
      {"mapping the records", "map", 1, ENOMEM, "               OUT OF MEMORY                  ", true, false},
      {"file-size limit writing temp.dat", "pwritev", 1, EFBIG, "             ERROR HAS OCCURED                ", true, false},
      {"disk full writing temp.dat", "pwritev", 1, ENOSPC, "             ERROR HAS OCCURED                ", true, false},
      {"giving the mapping back", "unmap", 1, EINVAL, "            ILLEGAL FUNCTION CALL             ", true, false},
      {"temp.dat cannot reach the disk", "fsync", 1, EIO, "               DEVICE ERROR                   ", true, false},
      {"closing temp.dat", "close", 2, EIO, "               DEVICE ERROR                   ", true, false},
      {"the rename is refused", "rename", 1, EACCES, "             ERROR HAS OCCURED                ", true, false},
      {"the rename crosses devices", "rename", 1, EXDEV, "             ERROR HAS OCCURED                ", true, false},
      {"the directory cannot reach the disk", "fsync", 2, EIO, "               DEVICE ERROR                   ", true, true},
  };
  for (const auto& c : cases) {
    test::HeadlessConsole h;
    h.write_file("template.idx", "8");
    h.write_file("qkcust.dat", kUnsorted);
    FailingCall files(c.op, c.nth, c.err);
    Console console{h.screen, h.keys, h.sound, h.printer, h.handover, files};
    h.press_extended(scan::down);  // the key the box waits for
    const Ending e = run_recsort(console);
    EXPECT_TRUE(e.start_master) << c.name;
    EXPECT_EQ(message_row(h), c.message) << c.name;
    EXPECT_TRUE(h.keys.keys.empty()) << c.name << ": the box took its key";
    EXPECT_EQ(h.handover.master_starts, 1) << c.name;
    EXPECT_EQ(h.text(16, 25, 10) == "Sorting...", c.notice) << c.name;
    EXPECT_EQ(h.read_file("qkcust.dat"), c.sorted ? kSorted : kUnsorted) << c.name;
  }
}

TEST(RecsortProgram, AFailureAtAnyFileCallLeavesTheOldOrTheSortedRecords) {
  const std::string before = ref::generate(40, ref::Keys::few_letters, 100, 11);
  const std::string after = ref::pass_sort(before);
  // The whole program, and the sorter alone with small buffers, so that
  // every kind of call is hit many times.
  const std::optional<CopyPace> ways[] = {std::nullopt, CopyPace{3, 2 * 945}};
  for (const auto& way : ways) {
    int reported = 0;
    for (int nth = 1;; ++nth) {
      test::HeadlessConsole h;
      h.write_file("template.idx", "13");
      h.write_file("qknone.dat", before);
      h.type("x");
      h.files.arm(nth, EIO);
      bool failed = false;
      if (!way) {
        run_recsort(h.console);
        failed = box_shown(h);
        EXPECT_EQ(h.handover.master_starts, 1) << "failure at call " << nth;
      } else {
        try {
          RecordSorter sorter(h.files, "qknone.dat", *way);
          sorter.sort();
        } catch (const Failure&) {
          failed = true;
        }
      }
      if (!h.files.failed) break;
      const std::string now = h.read_file("qknone.dat");
      EXPECT_TRUE(now == before || now == after) << "failure at call " << nth;
      if (!failed) {
        EXPECT_TRUE(now == after) << "failure at call " << nth << " was not reported";
      }
      reported += failed;
    }
    EXPECT_GE(reported, way ? 40 : 15);
  }
}

// Another program, ignoring the lock, cutting the record file short,
// growing it, writing into it or putting another file in its place at any
// moment of the sort before the rename: the sort fails into the box and
// leaves the file as the other program left it, or, when the change came
// before the sort looked at the file, sorts the file as it then was. It
// never crashes: the copy reads the cut file's pages only in the kernel.
TEST(RecsortProgram, ARecordFileChangedDuringTheSortIsAFailureNeverACrash) {
  const std::string before = ref::generate(40, ref::Keys::few_letters, 0, 5);
  const std::string other = ref::generate(30, ref::Keys::random_bytes, 0, 6);
  struct Change {
    const char* name;
    std::function<void()> make;
    std::string leaves;  // the record file as the other program leaves it
    int code;            // of the failure
  };
  const auto write = [](const char* name, const std::string& bytes, int flags) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | flags, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };
  const Change changes[] = {
      {"cut short", [] { ASSERT_EQ(::truncate("qknone.dat", 17 * 945 + 300), 0); }, before.substr(0, 17 * 945 + 300), code::input_past_end},
      {"grown", [&] { write("qknone.dat", other.substr(0, 945), O_APPEND); }, before + other.substr(0, 945), code::internal},
      {"written in place",
       [&] {
         const int fd = ::open("qknone.dat", O_WRONLY);
         ASSERT_EQ(::pwrite(fd, other.data(), 945, 3 * 945), 945);
         // A later change than the sort could have seen, as a coarse clock
         // may fail to show it.
         const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
         ::futimens(fd, later);
         ::close(fd);
       },
       before.substr(0, 3 * 945) + other.substr(0, 945) + before.substr(4 * 945), code::internal},
      {"replaced",
       [&] {
         write("other.tmp", other, O_TRUNC);
         ASSERT_EQ(::rename("other.tmp", "qknone.dat"), 0);
       },
       other, code::internal},
  };

  for (const Change& change : changes) {
    // The whole program, and the sorter alone with small writes, so that the
    // change comes at every stage of the copy.
    for (const bool whole_program : {true, false}) {
      int failures = 0;
      for (int nth = 1;; ++nth) {
        test::HeadlessConsole h;
        h.write_file("template.idx", "13");
        h.write_file("qknone.dat", before);
        bool changed = false;
        // Not at the rename itself: a change between the last look and the
        // rename is the other program's to answer for.
        h.files.before_call = [&](test::FileCall call, int n) {
          if (n != nth || call == test::FileCall::rename || h.files.calls_of_kind(test::FileCall::rename) > 0) return;
          change.make();
          changed = true;
        };
        bool failed = false;
        if (whole_program) {
          h.type("x");
          run_recsort(h.console);
          failed = box_shown(h);
          if (failed) {
            EXPECT_EQ(message_row(h), "             ERROR HAS OCCURED                ") << change.name << " at call " << nth;
          }
        } else {
          try {
            RecordSorter sorter(h.files, "qknone.dat", CopyPace{3, 2 * 945});
            sorter.sort();
          } catch (const Failure& f) {
            failed = true;
            EXPECT_EQ(f.code(), change.code)
                << change.name << " at call " << nth;
          }
        }
        h.files.before_call = nullptr;
        if (!changed) break;
        const std::string now = h.read_file("qknone.dat");
        EXPECT_TRUE(failed ? now == change.leaves : now == ref::pass_sort(change.leaves))
            << change.name << " at call " << nth << (failed ? ", failed" : ", sorted");
        EXPECT_FALSE(h.exists("temp.dat")) << change.name << " at call " << nth;
        failures += failed;
      }
      EXPECT_GE(failures, whole_program ? 6 : 15) << change.name;
    }
  }
}
