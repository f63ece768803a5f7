// Deleting in the real recview, keys as xterm sends them, with another
// program holding the data directory's lock for a while.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "storage/data_lock.hpp"
#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

// Drives recview through a pseudo-terminal on a fresh data directory and checks a delete twice, on
// the screen and in the files it leaves. Each record built here is 945 bytes: a 25-byte keyword
// and 23 blank fields of 40. The first test deletes with the lock free; the second has a forked
// child take it before recview starts, then either releases it or gives up with Esc.
std::string records(const std::vector<std::string>& keywords) {
  std::string out;
  for (std::string k : keywords) {
    k.resize(25, ' ');
    out += k + std::string(23 * 40, ' ');
  }
  return out;
}

// Another process holding the lock in the directory until it is let go.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& dir) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(go_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(1);
      // The lock belongs to the child, which keeps it in this local while it blocks in the read
      // below. It changes directory first because try_take is given no path.
      std::optional<rec::DataLock> lock = rec::DataLock::try_take(rec::posix_files());
      (void)!::write(ready[1], lock ? "y" : "n", 1);
      char c;
      (void)!::read(go_[0], &c, 1);
      ::_exit(0);
    }
    char got = 0;
    // Blocks until the child has reported, so once the constructor returns the lock is held and
    // recview can be started against it.
    if (::read(ready[0], &got, 1) != 1 || got != 'y') throw std::runtime_error("the lock was not had");
    ::close(ready[0]);
    ::close(ready[1]);
  }
  // Waits for the child to end, so its hold is over on return. Setting pid_ to -1 makes a second
  // call do nothing, which lets the destructor follow an explicit call.
  void let_go() {
    if (pid_ < 0) return;
    (void)!::write(go_[1], "x", 1);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  ~LockHolder() { let_go(); }

 private:
  pid_t pid_ = -1;
  int go_[2]{};
};

}  // namespace

TEST(RecviewDelete, DelAsksWithNoChosenThenDeletesAndTheBarTakesTheNextRecord) {
  DataDir dir;
  dir.write("template.idx", "1\n");
  dir.write("QKaddr.dat", records({"Adams", "Baker", "Clark"}));
  dir.write("QKaddr.idx", " 3 \r\n");
  PtySession s(dir.path(), "recview");
  ASSERT_TRUE(s.wait_for("Clark")) << s.screen_dump();
  s.send(keys::down);
  s.send(keys::enter);
  ASSERT_TRUE(s.wait_for("<E> EDIT")) << s.screen_dump();
  // Kept to show that answering No brings back the record view unchanged.
  const std::string view = s.screen_dump();

  s.send(keys::del);
  ASSERT_TRUE(s.wait_for("DELETE THIS RECORD ?")) << s.screen_dump();
  s.send(keys::enter);  // No
  s.settle(150);
  EXPECT_EQ(s.screen_dump(), view);

  s.send("d");
  ASSERT_TRUE(s.wait_for("DELETE THIS RECORD ?")) << s.screen_dump();
  s.send(keys::left);
  s.send(keys::enter);  // Yes
  ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
  // Record 1 is on row 7, so row 8 was Baker's; Clark has moved up into it and the bar stays
  // there.
  EXPECT_EQ(s.text(8, 33, 5), "Clark");
  EXPECT_EQ(s.colour(8, 33), (CellColour{4, 7}));
  EXPECT_EQ(dir.read("QKaddr.dat"), records({"Adams", "Clark"}));
  EXPECT_EQ(dir.read("QKaddr.del"), records({"Baker"}));
  EXPECT_EQ(dir.read("QKaddr.idx"), " 2 \r\n");
}

TEST(RecviewDelete, WhileAnotherProgramHoldsTheLockTheNoticeThenTheDeleteOrEsc) {
  DataDir dir;
  dir.write("template.idx", "1\n");
  dir.write("QKaddr.dat", records({"Adams", "Baker"}));
  // The first record's view, D and Y while the other holds the lock.
  const auto delete_first = [&](PtySession& s) {
    ASSERT_TRUE(s.wait_for("Baker")) << s.screen_dump();
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for("<E> EDIT")) << s.screen_dump();
    s.send("Dy");
    ASSERT_TRUE(s.wait_for("Another program is writing the files")) << s.screen_dump();
  };
  {
    LockHolder other(dir.path());
    PtySession s(dir.path(), "recview");
    delete_first(s);
    s.settle(200);
    EXPECT_EQ(dir.read("QKaddr.dat"), records({"Adams", "Baker"}));
    other.let_go();
    ASSERT_TRUE(s.wait_for("<ENTER> ACCEPT")) << s.screen_dump();
    EXPECT_EQ(s.text(7, 33, 5), "Baker");
    EXPECT_EQ(dir.read("QKaddr.dat"), records({"Baker"}));
    EXPECT_EQ(dir.read("QKaddr.del"), records({"Adams"}));
  }
  {
    // Starts from what the block above left: Baker alone in the data file and Adams in the deleted
    // one. Declared before the session, so the lock outlives it.
    LockHolder other(dir.path());
    PtySession s(dir.path(), "recview");
    delete_first(s);
    s.send(keys::esc);  // gives up: the error box, and nothing changed
    ASSERT_TRUE(s.wait_for("We've got a problem")) << s.screen_dump();
    EXPECT_EQ(dir.read("QKaddr.dat"), records({"Baker"}));
    EXPECT_EQ(dir.read("QKaddr.del"), records({"Adams"}));
    s.send("k");
    EXPECT_TRUE(dir.wait_for_master()) << s.screen_dump();
  }
}
