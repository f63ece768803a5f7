#include "screen/lock_notice.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "record/error.hpp"
#include "storage/data_file.hpp"
#include "headless_console.hpp"

using namespace rec;
using rec::test::HeadlessConsole;

TEST(DataLock, OneHolderAtATimeAndReleasedWithItsHolder) {
  HeadlessConsole h;
  {
    std::optional<DataLock> first = DataLock::try_take(h.files);
    ASSERT_TRUE(first);
    EXPECT_FALSE(DataLock::try_take(h.files));
  }
  EXPECT_TRUE(DataLock::try_take(h.files));
}

// Another process: the lock is the kernel's, so it goes with a process
// that is killed while holding it.
TEST(DataLock, HeldByAnotherProcessUntilItIsKilled) {
  HeadlessConsole h;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    std::optional<DataLock> lock = DataLock::try_take(posix_files());
    (void)!::write(ready[1], lock ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  EXPECT_EQ(got, 'y');
  EXPECT_FALSE(DataLock::try_take(h.files));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(DataLock::try_take(h.files));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(DataLock, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  HeadlessConsole h;
  h.write_file("precious.txt", "keep me");
  std::filesystem::create_symlink("precious.txt", kDataLockName);
  EXPECT_NE(test::failure_code([&] { DataLock::try_take(h.files); }), 0);
  EXPECT_EQ(h.read_file("precious.txt"), "keep me");
}

// Whatever stands in the lock file's place is refused at once, by name,
// and nothing is made where a link points.
TEST(DataLock, ALockFileThatIsNoFileIsRefusedByName) {
  const std::vector<std::pair<std::function<void()>, std::string>> cases{
      {[] { std::filesystem::create_symlink("precious.txt", kDataLockName); }, "a link"},
      {[] { std::filesystem::create_symlink("made-by-the-lock", kDataLockName); }, "a link"},
      {[] { ASSERT_EQ(::mkfifo(kDataLockName, 0600), 0); }, "a FIFO"},
      {[] { std::filesystem::create_directory(kDataLockName); }, "a directory"},
  };
  for (const auto& [plant, what] : cases) {
    HeadlessConsole h;
    h.write_file("precious.txt", "keep me");
    plant();
    try {
      DataLock::try_take(h.files);
      ADD_FAILURE() << what << " was taken for the lock file";
    } catch (const NotAFile& refused) {
      EXPECT_EQ(std::string(refused.what()), std::string(kDataLockName) + " is " + what + ", not a file");
    }
    EXPECT_EQ(h.read_file("precious.txt"), "keep me");
    EXPECT_FALSE(h.exists("made-by-the-lock"));
  }
}

// A writer waits at most its limit, and tells its caller once as it begins.
TEST(DataLock, AWaitWithALimitEndsWithoutTheLock) {
  HeadlessConsole h;
  std::optional<DataLock> other = DataLock::try_take(h.files);
  ASSERT_TRUE(other);
  int told = 0;
  LockWait none{std::chrono::milliseconds(0), [&] { ++told; }, {}};
  EXPECT_FALSE(DataLock::take(h.files, none));
  EXPECT_EQ(told, 0);
  LockWait brief{std::chrono::milliseconds(120), [&] { ++told; }, {}};
  EXPECT_FALSE(DataLock::take(h.files, brief));
  EXPECT_EQ(told, 1);
  other.reset();
  EXPECT_TRUE(DataLock::take(h.files, brief));
  EXPECT_EQ(told, 1);
}

TEST(DataLock, AScreenProgramWaitsWithANoticeAndEscGivesUp) {
  HeadlessConsole h;
  h.screen.locate(12, 25);
  h.screen.print("the program's own screen");
  const Screen before = h.screen;
  std::optional<DataLock> other = DataLock::try_take(h.files);
  ASSERT_TRUE(other);

  h.type("x").press(Key::plain(key::esc));  // a key that is not Esc does not give up
  EXPECT_EQ(test::failure_code([&] { take_data_lock(h.console); }), code::permission_denied);
  EXPECT_TRUE(h.keys.keys.empty());
  EXPECT_TRUE(h.screen == before);

  // Freed while waiting: the lock is had and the screen is as it was.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.reset();
  });
  DataLock mine = take_data_lock(h.console);
  release.join();
  EXPECT_TRUE(h.screen == before);
  EXPECT_FALSE(DataLock::try_take(h.files));

  Screen notice;
  draw_lock_notice(notice);
  EXPECT_NE(notice.text(12, 22, 36).find("Another program is writing"), std::string::npos);
}
