// The launcher up to the start of the menu: the data directory, the links
// to the installed programs, and the one-line refusals.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "data_dir.hpp"
#include "launch_plan.hpp"
#include "program_links.hpp"

namespace fs = std::filesystem;
using namespace rec::launcher;

namespace {

// Builds a throwaway installation and home under /tmp, runs plan_launch against them, and checks
// the links it makes, the files it leaves alone and its refusals. The fixture's launch() supplies
// the environment and the launcher's path, and link_target reads back what was made. The menu
// itself is not started: the result is a LaunchPlan whose exit_status is empty when the menu may
// start and set when the launcher must stop. Cases that depend on permissions go through
// launch_as_nobody, in a forked child. The link rule and the default directory are also checked
// directly, from tables of inputs and expected answers.
constexpr const char* kNames[] = {"master", "recview", "recadd", "recsort"};

void write(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  // The temporary stream is closed at the end of this statement, so the bytes are written before
  // the permissions change. The next call replaces the mode bits outright, whatever the umask
  // gave.
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, perms);
}

// A file that is missing or cannot be opened reads as an empty string, so compare with non-empty
// text where existence matters.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Gives the text stored in the link, not the path it resolves to. The link is not followed, so one
// that points nowhere still counts, while a file, a directory or a missing name gives nullopt.
std::optional<std::string> link_target(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return std::nullopt;
  return fs::read_symlink(path).string();
}

// An installation under <tmp>/prefix (bin/recmenu, lib/recmenu/<programs>)
// and room for data directories under <tmp>/home.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/launcher-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Readable by everyone: one test runs the launcher as another user.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(prefix() / "bin");
    fs::create_directories(programs());
    for (const char* name : kNames) write(programs() / name, "#!/bin/sh\n", fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
    fs::create_directories(home());
  }
  void TearDown() override {
    std::error_code ec;
    // The iterator hands out a directory before entering it, so the owner's rights are back in
    // time to descend. Without this, an ordinary user could not empty a directory that a test made
    // read-only.
    for (const auto& entry : fs::recursive_directory_iterator(root_, ec))
      if (entry.is_directory() && !entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  fs::path prefix() const { return root_ / "prefix"; }
  // Only root_ is resolved, so this works before lib exists and after a test has removed it. The
  // links are expected to hold the resolved path, which differs from root_ where /tmp is itself a
  // link.
  fs::path programs() const { return fs::canonical(root_) / "prefix/lib/recmenu"; }
  fs::path home() const { return root_ / "home"; }
  std::string launcher() const { return (prefix() / "bin/recmenu").string(); }

  LaunchPlan launch(std::vector<std::string> args) const {
    const std::string h = home().string();
    // This environment knows HOME alone. An XDG_DATA_HOME set for the person running the tests
    // therefore cannot move the default directory out of the temporary tree.
    return plan_launch(args, [h](const std::string& name) -> std::optional<std::string> {
      if (name == "HOME") return h;
      return std::nullopt;
    }, launcher());
  }

  fs::path root_;
};

TEST_F(LauncherTest, NewDirectoryIsCreatedWithLinksToTheInstalledPrograms) {
  // Neither the directory nor its parents a and b exist yet, so the whole chain has to be made.
  const fs::path dir = home() / "a/b/cards";
  const LaunchPlan plan = launch({dir.string()});
  ASSERT_FALSE(plan.exit_status) << plan.error;
  EXPECT_EQ(plan.dir, dir.string());
  ASSERT_TRUE(fs::is_directory(dir));
  // An exact comparison: the owner has all rights, and the group and others have none.
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  for (const char* name : kNames) EXPECT_EQ(link_target(dir / name), (programs() / name).string()) << name;
}

TEST_F(LauncherTest, DefaultDirectoryIsUnderHomeAndIsCreated) {
  const LaunchPlan plan = launch({});
  ASSERT_FALSE(plan.exit_status) << plan.error;
  EXPECT_EQ(plan.dir, (home() / ".local/share/recmenu").string());
  EXPECT_EQ(link_target(home() / ".local/share/recmenu/master"), (programs() / "master").string());
}

TEST_F(LauncherTest, ExistingRecordFilesAreUsedAsTheyAre) {
  const fs::path dir = home() / "cards";
  fs::create_directories(dir);
  // Mixed-case names, a loose tail, and blanks and line ends around the numbers: a launcher that
  // tidied any of these would change the map compared below.
  const std::map<std::string, std::string> files = {
      {"QKADDR.DAT", std::string(945, 'a') + "tail"}, {"Template.IDX", " 1 \r\n"}, {"qkBook.Idx", " 0 \r\n"}};
  for (const auto& [name, bytes] : files) write(dir / name, bytes);

  ASSERT_FALSE(launch({dir.string()}).exit_status);
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::directory_iterator(dir))
    if (!entry.is_symlink()) seen[entry.path().filename().string()] = read(entry.path());
  EXPECT_EQ(seen, files);  // not renamed, not rewritten, nothing added beside the links
}

TEST_F(LauncherTest, LinksOfOursAreReplacedAndEverythingElseIsKept) {
  const fs::path dir = home() / "cards";
  fs::create_directories(dir / "recsort");  // a directory of that name
  fs::create_symlink("/opt/recmenu-0.9/lib/recmenu/master", dir / "master");   // another version
  fs::create_symlink("../src/build/bin/recview", dir / "recview");             // a build tree, long gone
  fs::create_symlink("/home/someone/bin/my-own-recadd", dir / "recadd");       // the user's own choice
  // A directory or a foreign link in a program's place is no reason to refuse; the plan still lets
  // the menu start.
  ASSERT_FALSE(launch({dir.string()}).exit_status);
  EXPECT_EQ(link_target(dir / "master"), (programs() / "master").string());
  EXPECT_EQ(link_target(dir / "recview"), (programs() / "recview").string());
  EXPECT_EQ(link_target(dir / "recadd"), "/home/someone/bin/my-own-recadd");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "recsort")));
  // rfind from position 0 can match at the start only, so npos means that the name does not begin
  // with the prefix.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().rfind(".recmenu-link-", 0), std::string::npos) << "left behind: " << entry.path();
}

TEST_F(LauncherTest, UsersOwnLinkToAMenuInTheirBinIsKept) {
  const fs::path dir = home() / "cards";
  fs::create_directories(dir);
  fs::create_directories(home() / "bin");
  write(home() / "bin/master", "#!/bin/sh\necho my menu\n", fs::perms::owner_all);
  // This target ends in bin/master, just as a link into a build tree does. What tells them apart
  // is that this bin exists and holds master without the other three programs.
  fs::create_symlink(home() / "bin/master", dir / "master");
  ASSERT_FALSE(launch({dir.string()}).exit_status);
  EXPECT_EQ(link_target(dir / "master"), (home() / "bin/master").string());
  EXPECT_EQ(link_target(dir / "recview"), (programs() / "recview").string());
}

TEST_F(LauncherTest, UsersOwnMasterIsKeptByteForByte) {
  const fs::path dir = home() / "cards";
  fs::create_directories(dir);
  write(dir / "master", "#!/bin/sh\necho mine\n", fs::perms::owner_all);
  const LaunchPlan plan = launch({dir.string()});
  ASSERT_FALSE(plan.exit_status) << plan.error;
  EXPECT_FALSE(link_target(dir / "master"));
  EXPECT_EQ(read(dir / "master"), "#!/bin/sh\necho mine\n");
  EXPECT_EQ(link_target(dir / "recview"), (programs() / "recview").string());
}

TEST_F(LauncherTest, LinkRuleIsTheSameNameInLibRecmenuOrInABuildTree) {
  const fs::path dir = home() / "cards";
  fs::create_directories(dir);
  // A bin of the user's own holding one program called master, and a build
  // tree's bin holding all four.
  fs::create_directories(home() / "bin");
  write(home() / "bin/master", "#!/bin/sh\n", fs::perms::owner_all);
  fs::create_directories(home() / "src/build/bin");
  for (const char* name : kNames) write(home() / "src/build/bin" / name, "", fs::perms::owner_all);
  const std::string own_bin = (home() / "bin/master").string(), build = (home() / "src/build/bin/master").string();
  // Whole path components count: "mylib/recmenu" and "cabin" do not pass for "lib/recmenu" and
  // "bin", and a trailing slash or another program's name fails too. A bin that no longer exists
  // passes as a build tree, while one that exists is judged by what it holds.
  const struct {
    std::string target;
    const char* name;
    bool ours;
  } cases[] = {
      {"/usr/lib/recmenu/master", "master", true},
      {"/usr/local/lib/recmenu/recview", "recview", true},
      {"lib/recmenu/recadd", "recadd", true},
      {"/gone/src/build/bin/recsort", "recsort", true},  // a build tree removed since
      {"../build-release/bin/master", "master", true},
      {build, "master", true},
      {"../src/build/bin/master", "master", true},
      {own_bin, "master", false},
      {"../bin/master", "master", false},
      {"/usr/lib/recmenu/recview", "master", false},  // another program's link
      {"/home/u/bin/mymenu", "master", false},
      {"/home/u/mylib/recmenu/master", "master", false},
      {"/home/u/cabin/master", "master", false},
      {"master", "master", false},
      {"/usr/lib/recmenu/master/", "master", false},
  };
  // Relative targets are read from the data directory, where the link lies: from home/cards,
  // "../bin/master" is the same file as own_bin and must get the same answer.
  for (const auto& c : cases) EXPECT_EQ(is_our_link(dir.string(), c.target, c.name), c.ours) << c.target << " as " << c.name;
}

// The launcher refuses before anything is started; as root, the check that
// needs an unwritable directory runs as another user.
struct Outcome {
  // Stays -1 when the pipe cannot be made, which matches no status the tests expect.
  int status = -1;
  std::string error;
  bool linked = false;
};

// Runs the launch in a forked child, because a process that has given up root cannot take it back
// and the later tests need it. The message comes back through a pipe, and the plan's status as the
// child's exit status, with 0 for a plan that would go on.
Outcome launch_as_nobody(const std::function<LaunchPlan()>& launch, const fs::path& dir) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group. Status 100 marks a failed switch, apart from the launcher's own 0, 1 and 2. Tests not
    // run as root keep their own user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    const LaunchPlan plan = launch();
    const std::string line = plan.error + "\n";
    ssize_t ignored = ::write(ends[1], line.data(), line.size());
    (void)ignored;
    ::_exit(plan.exit_status ? *plan.exit_status : 0);
  }
  ::close(ends[1]);
  Outcome out;
  char buf[512];
  // The read ends only when no write end is open any more, which is why the parent closes its own
  // copy before this loop.
  for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) out.error.append(buf, static_cast<size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The exit status has a meaning only after a normal exit; a child killed by a signal is reported
  // as -1.
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  out.error.pop_back();
  std::error_code ec;
  // The link itself is looked at, so a master link counts even if its target is missing.
  out.linked = fs::exists(fs::symlink_status(dir / "master", ec));
  return out;
}

TEST_F(LauncherTest, UnusableDirectoryIsOneLineAndStatusOne) {
  write(home() / "a-file", "x");
  fs::create_directories(home() / "read-only");
  // The owner lacks the write bit as well, so the case also holds when the tests run as an
  // ordinary user and no switch takes place.
  fs::permissions(home() / "read-only", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
  // The other user must be able to pass through home; otherwise the cases would fail there and not
  // at the obstacle each one sets up.
  fs::permissions(home(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const struct {
    fs::path dir;
    const char* message;
  } cases[] = {
      {home() / "a-file/cards", "recmenu: cannot create the data directory "},
      {home() / "a-file", "is not a directory"},
      {home() / "read-only", "recmenu: cannot write in the data directory "},
      {home() / "read-only/cards", "recmenu: cannot create the data directory "},
  };
  for (const auto& c : cases) {
    const Outcome out = launch_as_nobody([&] { return launch({c.dir.string()}); }, c.dir);
    EXPECT_EQ(out.status, 1) << c.dir;
    EXPECT_EQ(out.error.rfind("recmenu: ", 0), 0u) << out.error;
    EXPECT_NE(out.error.find(c.message), std::string::npos) << out.error;
    EXPECT_NE(out.error.find(c.dir.string()), std::string::npos) << out.error;
    // The newline added by the child has been taken off, so one found here would belong to the
    // message itself.
    EXPECT_EQ(out.error.find('\n'), std::string::npos) << out.error;
    EXPECT_FALSE(out.linked) << c.dir;
  }
}

TEST_F(LauncherTest, MissingProgramsAreRefusedBeforeTheDirectoryIsMade) {
  // With lib gone and nothing put into bin, neither place where the programs may lie has them.
  fs::remove_all(prefix() / "lib");
  const fs::path dir = home() / "cards";
  const LaunchPlan plan = launch({dir.string()});
  EXPECT_EQ(plan.exit_status, 1);
  EXPECT_NE(plan.error.find("cannot find the programs"), std::string::npos) << plan.error;
  // Shows the order: the programs are looked for first, so a refused launch leaves no empty
  // directory.
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(LauncherTest, ProgramsBesideTheLauncherInABuildTree) {
  fs::remove_all(prefix() / "lib");
  // Resolved for the same reason as programs(): the link is compared with the real path.
  const fs::path bin = fs::canonical(prefix() / "bin");
  for (const char* name : kNames) write(bin / name, "#!/bin/sh\n", fs::perms::owner_all);
  const fs::path dir = home() / "cards";
  ASSERT_FALSE(launch({dir.string()}).exit_status);
  EXPECT_EQ(link_target(dir / "recadd"), (bin / "recadd").string());
}

TEST_F(LauncherTest, CommandLine) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "usage: recmenu [DIR]\n", ""},
      {{"--version"}, 0, "recmenu ", ""},
      {{"one", "two"}, 2, "", "recmenu: one data directory only"},
      {{"--frobnicate"}, 2, "", "recmenu: unknown option --frobnicate"},
  };
  for (const auto& c : cases) {
    const LaunchPlan plan = launch(c.args);
    EXPECT_EQ(plan.exit_status, c.status) << c.args[0];
    // These compare beginnings. An empty string is the beginning of any text, so "" in the table
    // leaves that stream unchecked, and the text after "recmenu " for --version is left open.
    EXPECT_EQ(plan.output.rfind(c.out, 0), 0u) << plan.output;
    EXPECT_EQ(plan.error.rfind(c.err, 0), 0u) << plan.error;
  }
  // A relative name would be made in the working directory; the refused command line must not have
  // created it.
  EXPECT_FALSE(fs::exists("one"));
}

TEST(LauncherDefaultDir, XdgDataHomeThenHome) {
  const auto env = [](std::map<std::string, std::string> values) {
    // The map is captured by value because the lookup is called after env has returned and its
    // parameter is gone.
    return [values](const std::string& name) -> std::optional<std::string> {
      const auto it = values.find(name);
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  };
  EXPECT_EQ(default_data_dir(env({{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/h"}})), "/x/data/recmenu");
  // An empty XDG_DATA_HOME counts as unset, and so does a relative one, as the next line shows;
  // both fall back to HOME.
  EXPECT_EQ(default_data_dir(env({{"XDG_DATA_HOME", ""}, {"HOME", "/h"}})), "/h/.local/share/recmenu");
  EXPECT_EQ(default_data_dir(env({{"XDG_DATA_HOME", "relative"}, {"HOME", "/h"}})), "/h/.local/share/recmenu");
  EXPECT_EQ(default_data_dir(env({{"HOME", "/h"}})), "/h/.local/share/recmenu");
  // Without HOME, the password entry's home directory.
  const auto fallback = default_data_dir(env({}));
  // An account without a password entry may give no directory at all, so the ending is checked
  // only when there is one.
  if (fallback) {
    EXPECT_TRUE(fallback->ends_with("/.local/share/recmenu")) << *fallback;
  }
}

}  // namespace
