// The real programs against faults the operating system makes: a file-size
// limit, a directory that takes no new entries, a record file that is a
// directory, files the user may not read. Each ends in the error box and the
// menu with the files as the last completed write left them.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/counter_file.hpp"
#include "fault_sweep.hpp"
#include "headless_console.hpp"
#include "pty_session.hpp"

using namespace rec;
using rec::e2e::DataDir;
using rec::e2e::program_path;
using rec::e2e::PtySession;
using rec::e2e::StartOptions;

namespace {

constexpr const char* kGeneric = "             ERROR HAS OCCURED                ";
constexpr int kRecord = 945;

const std::string kSeven = test::numbered_records(7, "Vendor", {"field of {n}"});

// The box is up with the message; a key, and the menu starts.
void expect_box_then_master(PtySession& s, const DataDir& dir, const std::string& message) {
  ASSERT_TRUE(s.wait_for("We've got a problem")) << s.screen_dump();
  s.wait_until([&] { return s.text(19, 19, 46) == message; });
  EXPECT_EQ(s.text(19, 19, 46), message) << s.screen_dump();
  EXPECT_EQ(dir.master_starts(), 0);
  s.send("x");
  EXPECT_TRUE(dir.wait_for_master()) << s.screen_dump();
}

// recadd with one record typed and the save answered.
void type_and_save(PtySession& s, const std::string& keyword) {
  ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump();
  s.send(keyword);
  s.send(e2e::keys::ctrl_f10);
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  s.send("y");
}

void vendors(const DataDir& dir) {
  dir.write("template.idx", "7\r\n");
  dir.write("QKvend.dat", kSeven);
  dir.write("QKvend.idx", " 7 \r\n");
}

// Refuses new entries in the directory, to root as well, while it lives.
class ImmutableDirectory {
 public:
  explicit ImmutableDirectory(const std::filesystem::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~ImmutableDirectory() {
    int flags = 0;
    if (ok_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
};

}  // namespace

TEST(OsFaults, RecaddUnderAFileSizeLimitKeepsBothFiles) {
  // No room for any of the record, and room for only part of it.
  for (long long limit : {7LL * kRecord, 7LL * kRecord + 100}) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    DataDir dir;
    vendors(dir);
    StartOptions options;
    options.file_size_limit = limit;
    PtySession s(dir.path(), "recadd", options);
    type_and_save(s, "Too big");
    expect_box_then_master(s, dir, kGeneric);
    EXPECT_TRUE(dir.read("QKvend.dat") == kSeven) << dir.read("QKvend.dat").size() << " bytes";
    EXPECT_EQ(dir.read("QKvend.idx"), " 7 \r\n");
    ++faults::figures().faults_injected;
  }
}

TEST(OsFaults, RecviewEditBeyondAFileSizeLimitKeepsTheRecord) {
  // The file is already larger than the limit: rewriting record 3 in place
  // lies beyond it and is refused.
  DataDir dir;
  dir.write("template.idx", "7\r\n");
  const std::string five = test::numbered_records(5, "Vendor", {"field of {n}"});
  dir.write("qkvend.dat", five);
  StartOptions options;
  options.file_size_limit = kRecord;
  PtySession s(dir.path(), "recview", options);
  ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
  s.send(e2e::keys::down);
  s.send(e2e::keys::down);
  s.send(e2e::keys::enter);
  ASSERT_TRUE(s.wait_for("Record No.:")) << s.screen_dump();
  s.send("E");
  ASSERT_TRUE(s.wait_for("Edit record No.:")) << s.screen_dump();
  s.send("Changed");
  s.send(e2e::keys::ctrl_f10);
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  s.send("Y");
  expect_box_then_master(s, dir, kGeneric);
  EXPECT_TRUE(dir.read("qkvend.dat") == five);
  ++faults::figures().faults_injected;
}

TEST(OsFaults, RecaddInADirectoryThatTakesNoNewFiles) {
  // The record goes into the existing file; the counter's temporary file
  // cannot be made. The record stays, the counter keeps its old number, and
  // the next start appends after the record rather than over it.
  DataDir dir;
  vendors(dir);
  dir.write("master-started", "");  // the stand-in menu could not create its log
  dir.write("recmenu.lock", "");    // left by an earlier write, as it always is
  {
    ImmutableDirectory locked(dir.path());
    if (!locked.ok()) GTEST_SKIP() << "this file system cannot make a directory refuse new entries to root";
    PtySession s(dir.path(), "recadd");
    type_and_save(s, "Kept");
    expect_box_then_master(s, dir, kGeneric);
  }
  const std::string kept = kSeven + test::record_bytes("Kept");
  EXPECT_TRUE(dir.read("QKvend.dat") == kept);
  EXPECT_EQ(dir.read("QKvend.idx"), " 7 \r\n");
  EXPECT_FALSE(dir.exists("QKvend.idx.new"));
  ++faults::figures().faults_injected;

  PtySession again(dir.path(), "recadd");
  type_and_save(again, "Next");
  ASSERT_TRUE(again.wait_for("NEXT RECORD ?")) << again.screen_dump();
  again.send("n");
  EXPECT_TRUE(dir.wait_for_master(5000));
  EXPECT_TRUE(dir.read("QKvend.dat") == kept + test::record_bytes("Next"));
  EXPECT_EQ(dir.read("QKvend.idx"), counter_line(9));
}

TEST(OsFaults, ARecordFileThatIsADirectory) {
  struct Case {
    const char* program;
    const char* record_file;
  };
  for (const Case& c : {Case{"recview", "qkvend.dat"}, Case{"recadd", "QKvend.dat"}, Case{"recsort", "qkvend.dat"}}) {
    SCOPED_TRACE(c.program);
    DataDir dir;
    dir.write("template.idx", "7\r\n");
    dir.write("QKvend.idx", " 0 \r\n");
    std::filesystem::create_directory(dir.path() / c.record_file);
    PtySession s(dir.path(), c.program);
    expect_box_then_master(s, dir, kGeneric);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / c.record_file));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / c.record_file));
    EXPECT_EQ(dir.read("QKvend.idx"), " 0 \r\n");
    EXPECT_FALSE(dir.exists("temp.dat") && dir.read("temp.dat").size() > 0);
    ++faults::figures().faults_injected;
  }
}

TEST(OsFaults, ACounterFileThatIsADirectory) {
  DataDir dir;
  dir.write("template.idx", "7\r\n");
  dir.write("QKvend.dat", kSeven);
  std::filesystem::create_directory(dir.path() / "QKvend.idx");
  PtySession s(dir.path(), "recadd");
  expect_box_then_master(s, dir, kGeneric);
  EXPECT_TRUE(dir.read("QKvend.dat") == kSeven);
  ++faults::figures().faults_injected;
}

TEST(OsFaults, FilesTheUserMayNotRead) {
  // Root reads every file whatever its mode, so the program runs as an
  // ordinary user (nobody) here, in a directory that user may use, from a
  // copy there: the build tree may sit where nobody cannot enter (a 0700
  // home, a mktemp -d folder).
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the program as another user";
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* program;
    const char* unreadable;
  };
  for (const Case& c : {Case{"recadd", "QKvend.idx"}, Case{"recview", "template.idx"}, Case{"recsort", "template.idx"}}) {
    SCOPED_TRACE(std::string(c.program) + " with " + c.unreadable + " unreadable");
    DataDir dir;
    vendors(dir);
    dir.write("master-started", "");
    std::filesystem::copy_file(program_path(c.program), dir.path() / c.program);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod((dir.path() / c.unreadable).c_str(), 0), 0);
    StartOptions options;
    options.run_as = kNobody;
    options.program_dir = dir.path();
    PtySession s(dir.path(), c.program, options);
    expect_box_then_master(s, dir, kGeneric);
    ::chmod((dir.path() / c.unreadable).c_str(), 0644);
    EXPECT_TRUE(dir.read("QKvend.dat") == kSeven);
    EXPECT_EQ(dir.read("QKvend.idx"), " 7 \r\n");
    ++faults::figures().faults_injected;
  }
}
