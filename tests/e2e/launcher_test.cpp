// The installed launcher as a user starts it: a copy in <prefix>/bin finds
// stand-in programs in <prefix>/lib/recmenu, prepares the data directory
// and replaces itself with ./master there. No terminal is needed: the
// stand-ins say where they were started, and refusals come before any
// terminal set-up.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The temporary stream is closed at the end of its statement, so the file is complete before its
// mode is set. The mode replaces the one the umask left, and a file can be made unwritable because
// it is already written.
void write(const fs::path& path, const std::string& bytes, fs::perms perms) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, perms);
}

// A file that does not exist reads as an empty string, so a missing "started" shows up as a failed
// comparison.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Mode 0755: the unprivileged user that run can switch to must be able to enter these directories
// and execute these files.
constexpr fs::perms kRunnable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;

struct Outcome {
  // Stays -1 when the process did not exit by itself, for example when a signal killed it.
  int status = -1;
  std::string out, err;
};

class LauncherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/launcher-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // The tests compare this path with the output of pwd and with link targets, so symlinks in it
    // are resolved first.
    root_ = fs::canonical(pattern);
    // mkdtemp creates the directory with mode 0700, which would shut the other user out.
    fs::permissions(root_, kRunnable);
    fs::create_directories(root_ / "prefix/bin");
    fs::create_directories(root_ / "prefix/lib/recmenu");
    fs::copy_file(RECMENU_BIN_DIR "/recmenu", root_ / "prefix/bin/recmenu");
    fs::permissions(root_ / "prefix/bin/recmenu", kRunnable);
    // The stand-in menu records who it is and where it was started.
    write(root_ / "prefix/lib/recmenu/master", "#!/bin/sh\necho \"installed $(pwd)\" > started\n", kRunnable);
    for (const char* name : {"recview", "recadd", "recsort"}) write(root_ / "prefix/lib/recmenu" / name, "#!/bin/sh\n", kRunnable);
    fs::create_directories(root_ / "home");
    fs::permissions(root_ / "home", kRunnable);
  }
  void TearDown() override {
    std::error_code ec;
    // Directories that a test made read-only get their owner permissions back, or remove_all could
    // not empty them. The iterator enters a directory after the loop body, so the added
    // permissions already apply.
    for (const auto& e : fs::recursive_directory_iterator(root_, ec))
      if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // Runs the launcher with HOME in the test's directory; as root, the
  // unwritable cases need another user.
  Outcome run(const std::vector<std::string>& args, bool as_nobody = false) {
    // Output goes to files, which are read once the child has ended, so there is no pipe that
    // could fill up and block it.
    const fs::path out = root_ / "stdout", err = root_ / "stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The files are opened before the user changes, because root_ is writable by its owner
      // alone. Statuses 100 to 102 mark a failure in the child's set-up, apart from the 0 and 1
      // the tests expect of the launcher.
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) ::_exit(101);
      // The group goes first: after setuid the process would no longer have the right to change
      // it.
      if (as_nobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
      ::setenv("HOME", (root_ / "home").c_str(), 1);
      ::unsetenv("XDG_DATA_HOME");
      const std::string launcher = (root_ / "prefix/bin/recmenu").string();
      std::vector<char*> argv{const_cast<char*>(launcher.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      // execv needs a null pointer at the end of the list.
      argv.push_back(nullptr);
      ::execv(launcher.c_str(), argv.data());
      ::_exit(102);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A launcher that replaces itself keeps its process id, so this status is then the menu's, and
    // the files hold the menu's output too.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
  }

  fs::path root_;
};

// The default falls under home because run sets HOME and clears XDG_DATA_HOME.
TEST_F(LauncherRun, NewDefaultDirectoryStartsTheInstalledMenuThere) {
  const Outcome r = run({});
  const fs::path dir = root_ / "home/.local/share/recmenu";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read(dir / "started"), "installed " + dir.string() + "\n");
  // read_symlink throws on a regular file, so a copied program would fail here as well.
  EXPECT_EQ(fs::read_symlink(dir / "recsort"), root_ / "prefix/lib/recmenu/recsort");
}

TEST_F(LauncherRun, UsersOwnMasterIsTheOneStarted) {
  const fs::path dir = root_ / "home/cards";
  fs::create_directories(dir);
  write(dir / "master", "#!/bin/sh\necho mine > started\n", kRunnable);
  const Outcome r = run({dir.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read(dir / "started"), "mine\n");
  // The user's master stays, while the programs absent from the directory are still linked in.
  EXPECT_EQ(fs::read_symlink(dir / "recview"), root_ / "prefix/lib/recmenu/recview");
}

TEST_F(LauncherRun, UnusableDirectoryIsOneLineOnStandardErrorAndStatusOne) {
  write(root_ / "home/a-file", "x", kRunnable);
  fs::create_directories(root_ / "home/read-only");
  // Neither owner nor others may write, so the case holds both for an ordinary user and after the
  // switch from root.
  fs::permissions(root_ / "home/read-only", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
  for (const fs::path& dir : {root_ / "home/a-file/cards", root_ / "home/read-only"}) {
    // Root ignores permission bits and could write into the read-only directory.
    const Outcome r = run({dir.string()}, true);
    EXPECT_EQ(r.status, 1) << dir;
    EXPECT_EQ(r.out, "") << "nothing for the terminal";
    ASSERT_FALSE(r.err.empty()) << dir;
    // Searching backwards from position 0 can match at the start alone, so this tests the prefix.
    EXPECT_EQ(r.err.rfind("recmenu: ", 0), 0u) << r.err;
    // The first newline is also the last character, hence exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(dir.string()), std::string::npos) << r.err;
  }
}

TEST_F(LauncherRun, MenuThatCannotStartIsOneLineAndStatusOne) {
  const fs::path dir = root_ / "home/cards";
  fs::create_directories(dir);
  // With no execute bit set for anyone, execv is refused with EACCES even for root.
  write(dir / "master", "not a program\n", fs::perms::owner_read | fs::perms::owner_write);
  const Outcome r = run({dir.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "recmenu: cannot start " + dir.string() + "/master: Permission denied\n");
}

}  // namespace
