/*
 * Runs ScratchFile against real files on disk and checks what is left behind after a commit, after
 * destruction without one, with links already in place, and with an I/O error injected at
 * successive calls. The replace helper does the whole write and commit for most tests, while the
 * other helpers read back bytes, modes and stray names. The tests use relative names, so they
 * depend on the current directory being that of the HeadlessConsole whose files they pass in.
 */
#include "storage/scratch_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "record/error.hpp"
#include "headless_console.hpp"

using namespace rec;
using rec::test::HeadlessConsole;
namespace fs = std::filesystem;

namespace {

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the function returns.
void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type bits: a regular file with st_mode 0100640 yields 0640, which
  // compares directly with the value given to chmod.
  return st.st_mode & 07777;
}

// If the write or the commit throws, s is destroyed during unwinding. The failure test relies on
// this path when it looks for leftovers.
void replace(FileSystem& files, const std::string& target, const std::string& bytes) {
  ScratchFile s(files, target, "temp.dat");
  s.write(bytes.data(), bytes.size(), 0);
  s.commit();
}

// Names in a directory other than the given ones.
std::vector<std::string> others_in(const fs::path& dir, std::initializer_list<std::string> known) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    // Directory iteration has no fixed order, so callers compare the result only with an empty
    // vector.
    if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
  }
  return out;
}

}  // namespace

TEST(ScratchFile, CommitReplacesTheTargetKeepingItsModeAndLeavesNoScratch) {
  // A file simply created anew with 0666 under umask 022 would end up as 0644, which is none of
  // these modes, so the check catches a replacement that doesn't carry the old mode over.
  for (mode_t mode : {0600u, 0640u, 0664u}) {
    HeadlessConsole h;
    h.write_file("qkbook.dat", "old");
    ::chmod("qkbook.dat", mode);
    replace(h.files, "qkbook.dat", "new bytes");
    EXPECT_EQ(h.read_file("qkbook.dat"), "new bytes");
    EXPECT_EQ(mode_of(h.dir() / "qkbook.dat"), mode);
    EXPECT_FALSE(h.exists("temp.dat"));
  }
}

TEST(ScratchFile, NotCommittedLeavesTheTargetAndNoScratch) {
  HeadlessConsole h;
  h.write_file("qkbook.dat", "old");
  {
    ScratchFile s(h.files, "qkbook.dat", "temp.dat");
    s.write("new", 3, 0);
    // This proves the scratch file really existed inside the scope, so its absence afterwards is
    // due to the destructor and not to it never having been made.
    EXPECT_TRUE(h.exists("temp.dat"));
  }
  EXPECT_EQ(h.read_file("qkbook.dat"), "old");
  EXPECT_FALSE(h.exists("temp.dat"));
}

// Whatever a scratch name or a replaced name is made to be, a file outside
// is never written, and a link the user set up stays a link.
TEST(ScratchFile, LinksUnderScratchNamesAreNeverFollowedAndLinkedTargetsStayLinks) {
  struct Case {
    const char* what;
    bool scratch_is_link;  // temp.dat links to the outside file
    bool target_is_link;   // qkbook.dat links to the outside file, which is then the one replaced
    bool target_hard_link;
  };
  const Case cases[] = {
      {"leftover scratch is a symbolic link", true, false, false},
      {"target is a symbolic link elsewhere", false, true, false},
      {"both", true, true, false},
      {"leftover scratch is a hard link", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessConsole h;
    HeadlessConsole elsewhere_dir;  // a second directory (this one is current now)
    const fs::path outside = elsewhere_dir.dir() / "precious.txt";
    put(outside, "keep me");
    ::chmod(outside.c_str(), 0600);
    ::chdir(h.dir().c_str());
    if (c.scratch_is_link) fs::create_symlink(outside, "temp.dat");
    // The hard link sits at temp.dat and shares its inode with the outside file. Opening the
    // leftover and writing into it would therefore change precious.txt.
    if (c.target_hard_link) fs::create_hard_link(outside, "temp.dat");
    if (c.target_is_link) fs::create_symlink(outside, "qkbook.dat");
    else put("qkbook.dat", "old");

    replace(h.files, "qkbook.dat", "new");
    // Through a linked target the new bytes must land in the outside file, with its mode still
    // 0600 and no scratch left beside it. With both links set, the old temp.dat link must also
    // survive, as the check after the branches expects.
    if (c.target_is_link) {
      EXPECT_TRUE(fs::is_symlink(h.dir() / "qkbook.dat"));
      EXPECT_EQ(bytes_of(outside), "new");
      EXPECT_EQ(mode_of(outside), 0600u);
      EXPECT_EQ(others_in(elsewhere_dir.dir(), {"precious.txt"}), std::vector<std::string>{});
    } else {
      EXPECT_EQ(bytes_of(outside), "keep me");
      EXPECT_EQ(h.read_file("qkbook.dat"), "new");
    }
    // A scratch file made elsewhere leaves the data directory's leftover alone.
    EXPECT_EQ(fs::exists(fs::symlink_status(h.dir() / "temp.dat")), c.target_is_link && c.scratch_is_link);
    ::chdir(elsewhere_dir.dir().c_str());  // the consoles go back in reverse order
  }
}

TEST(ScratchFile, AFailureAtAnyCallLeavesTheTargetOldOrNewAndNoScratch) {
  for (bool linked : {false, true}) {
    bool reached_the_end = false;
    // Each round fails one later call, until n exceeds the calls replace makes. If it made six,
    // rounds 1 to 6 would each fail a call, and round 7 would run through and end the loop.
    for (int n = 1; !reached_the_end; ++n) {
      SCOPED_TRACE("call " + std::to_string(n) + (linked ? ", through a link" : ""));
      HeadlessConsole h;
      h.write_file("real.dat", "old");
      if (linked) fs::create_symlink("real.dat", "qkbook.dat");
      const std::string target = linked ? "qkbook.dat" : "real.dat";
      // Arming comes after the setup, so the count starts with the first call made by replace.
      h.files.arm(n, EIO);
      bool threw = false;
      try {
        replace(h.files, target, "new");
      } catch (const Failure&) {
        threw = true;
      }
      reached_the_end = !h.files.failed;
      const std::string now = h.read_file("real.dat");
      // Both contents are accepted because an error may be reported after the new file has already
      // taken the target's place. A mixture or an empty file is not.
      EXPECT_TRUE(now == "old" || now == "new") << now;
      // Returning normally promises the new content, even in a round where the injected failure
      // was tolerated.
      if (!threw) {
        EXPECT_EQ(now, "new");
      }
      if (linked) {
        EXPECT_TRUE(fs::is_symlink(h.dir() / "qkbook.dat"));
      }
      // When unlink is the call that failed, the scratch file may be impossible to remove, so a
      // leftover is allowed in that case alone.
      if (h.files.failed_call != test::FileCall::unlink) {
        EXPECT_EQ(others_in(h.dir(), {"real.dat", "qkbook.dat"}), std::vector<std::string>{});
      }
    }
  }
}
