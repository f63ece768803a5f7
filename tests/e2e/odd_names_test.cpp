// Each name of the data directory swapped for something that is no file (a
// FIFO, a socket, a directory, a link to nothing, a link to /dev/null), and
// every program that opens that name run on it: each gives up at once (5 s
// bound a hang, they are no measure), makes nothing where a link points, and
// leaves every record file that is still a file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.hpp"
#include "record/record.hpp"

using namespace rec::e2e;
namespace fs = std::filesystem;

namespace {

enum class Odd { fifo, socket, directory, link_to_nothing, link_to_null };

struct OddName {
  std::string name;
  Odd odd;
};

// How the programs name what they found there.
std::string what_it_is(Odd odd) {
  switch (odd) {
    case Odd::fifo: return "a FIFO";
    case Odd::socket: return "a socket";
    case Odd::directory: return "a directory";
    case Odd::link_to_nothing: return "a link to nothing";
    case Odd::link_to_null: return "a character device";
  }
  return "";
}

void PrintTo(const OddName& o, std::ostream* out) { *out << o.name << " as " << what_it_is(o.odd); }

std::string test_name(const ::testing::TestParamInfo<OddName>& info) {
  std::string name = info.param.name + "_" + what_it_is(info.param.odd);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::string record(const std::string& keyword) {
  std::string r(rec::kRecordSize, ' ');
  r.replace(0, keyword.size(), keyword);
  return r;
}

const std::vector<std::string> kDataNames{"template.idx", "QKaddr.dat", "QKaddr.idx", "QKaddr.del"};

std::vector<OddName> all_odd_names() {
  std::vector<OddName> out;
  for (const auto& name : kDataNames)
    for (Odd odd : {Odd::fifo, Odd::socket, Odd::directory, Odd::link_to_nothing, Odd::link_to_null})
      out.push_back({name, odd});
  return out;
}

class OddNames : public ::testing::TestWithParam<OddName> {
 protected:
  DataDir dir;
  DataDir outside;  // where a link to nothing points
  std::map<std::string, std::string> before;
  int socket_fd = -1;

  void SetUp() override {
    dir.write("template.idx", "1\r\n");
    dir.write("QKaddr.dat", record("Adams") + record("Baker"));
    dir.write("QKaddr.idx", " 2 \r\n");
    dir.write("QKaddr.del", record("Zeller"));
    dir.write("letter.txt", "{{keyword}}\n");
    fs::create_directory(dir.path() / "cards");
    std::string csv = "record,keyword";
    for (int k = 1; k <= 23; ++k) csv += ",f";
    dir.write("in.csv", csv + "\r\n1,Carter" + std::string(23, ',') + "\r\n");
    fresh();
  }
  void TearDown() override {
    if (socket_fd >= 0) ::close(socket_fd);
  }

  // The files as they were, and the odd name planted afresh.
  void fresh() {
    plant(GetParam().name, GetParam().odd);
    before = record_files();
  }

  void plant(const std::string& name, Odd odd) {
    const fs::path p = dir.path() / name;
    fs::remove_all(p);
    switch (odd) {
      case Odd::fifo: ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); break;
      case Odd::socket: {
        if (socket_fd >= 0) ::close(socket_fd);
        socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        ASSERT_LT(p.string().size(), sizeof at.sun_path);
        std::strcpy(at.sun_path, p.c_str());
        ASSERT_EQ(::bind(socket_fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        break;
      }
      case Odd::directory: fs::create_directory(p); break;
      case Odd::link_to_nothing: fs::create_symlink(outside.path() / "made", p); break;
      case Odd::link_to_null: fs::create_symlink("/dev/null", p); break;
    }
  }

  // The record and deleted-records files that are files, byte for byte.
  std::map<std::string, std::string> record_files() const {
    std::map<std::string, std::string> out;
    for (const char* name : {"QKaddr.dat", "QKaddr.del"})
      if (fs::is_regular_file(fs::symlink_status(dir.path() / name))) out[name] = dir.read(name);
    return out;
  }

  bool reaches(const std::set<std::string>& names) const { return names.count(GetParam().name) > 0; }

  void expect_nothing_changed(const std::string& action) {
    EXPECT_EQ(record_files(), before) << action;
    EXPECT_FALSE(fs::exists(outside.path() / "made")) << action << " made the file a link points at";
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir.path() / GetParam().name))) << action;
  }

  std::string refusal() const { return GetParam().name + " is " + what_it_is(GetParam().odd) + ", not a file"; }
};

constexpr const char* kErrorBox = "We've got a problem";

// rectool in the data directory, ended if it runs past the bound.
struct ToolRun {
  int status = -1;
  std::string err;
  bool hung = false;
};

ToolRun rectool(const DataDir& dir, const std::vector<std::string>& args) {
  const fs::path err = dir.path() / ".stderr";
  const std::string program = program_path("rectool").string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) < 0) ::_exit(127);
    const int fds[] = {::open("/dev/null", O_RDONLY), ::open("/dev/null", O_WRONLY),
                       ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
    for (int i = 0; i < 3; ++i) ::dup2(fds[i], i);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ToolRun r;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      r.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.err = dir.read(".stderr");
  fs::remove(err);
  return r;
}

struct ToolCommand {
  std::vector<std::string> args;
  std::set<std::string> reaches;  // the names it opens
};

TEST_P(OddNames, RectoolRefusesEveryCommandThatReachesTheNameAtOnceAndChangesNothing) {
  const std::set<std::string> all(kDataNames.begin(), kDataNames.end());
  const std::set<std::string> records{"template.idx", "QKaddr.dat"};
  const std::vector<ToolCommand> commands{
      {{"export"}, records},
      {{"import", "in.csv"}, {"template.idx", "QKaddr.dat", "QKaddr.idx"}},
      {{"find", "a"}, records},
      {{"format", "--template", "letter.txt"}, records},
      {{"labels"}, records},
      {{"deleted"}, {"template.idx", "QKaddr.del"}},
      {{"delete", "1"}, all},
      {{"undelete", "1"}, all},
      {{"sync", "--vdir", "cards"}, records},
  };
  for (const ToolCommand& c : commands) {
    if (!reaches(c.reaches)) continue;
    const std::string shown = "rectool " + c.args[0];
    const ToolRun r = rectool(dir, c.args);
    EXPECT_FALSE(r.hung) << shown;
    EXPECT_EQ(r.status, 2) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(refusal()), std::string::npos) << shown << ": " << r.err;
    expect_nothing_changed(shown);
  }
  // check reports it as a problem of the directory and goes on.
  if (GetParam().name != "QKaddr.del") {
    const ToolRun r = rectool(dir, {"check"});
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1) << r.err;
    expect_nothing_changed("rectool check");
  }
}

TEST_P(OddNames, TheScreensGiveUpAtOnceAndChangeNothing) {
  // The menu starts whatever is there, and refuses to start a program on it.
  if (reaches({"template.idx", "QKaddr.dat", "QKaddr.idx"})) {
    PtySession s(dir.path(), "master");
    ASSERT_TRUE(s.wait_for("Business inventory")) << s.screen_dump();
    s.send("1a");
    EXPECT_TRUE(s.wait_for("CANNOT READ " + GetParam().name)) << s.screen_dump();
    expect_nothing_changed("the menu");
  }
  // The list (and the view, which reads nothing more), the sort, the form.
  const std::set<std::string> records{"template.idx", "QKaddr.dat"};
  for (const auto& [program, names] : std::map<std::string, std::set<std::string>>{
           {"recview", records}, {"recsort", records}, {"recadd", {"template.idx", "QKaddr.dat", "QKaddr.idx"}}}) {
    if (!reaches(names)) continue;
    PtySession s(dir.path(), program);
    EXPECT_TRUE(s.wait_for(kErrorBox)) << program << "\n" << s.screen_dump();
    expect_nothing_changed(program);
  }
  // Deleting reaches the .del and counter files only once the record is shown.
  if (reaches({"QKaddr.idx", "QKaddr.del"})) {
    PtySession s(dir.path(), "recview");
    ASSERT_TRUE(s.wait_for("Baker")) << s.screen_dump();
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for("<E> EDIT")) << s.screen_dump();
    s.send("dy");
    EXPECT_TRUE(s.wait_for(kErrorBox)) << s.screen_dump();
    expect_nothing_changed("recview's delete");
  }
}

// Planted while the form is open: the save finds it, and writes no record.
TEST_P(OddNames, RecaddsSaveFindsTheNameAtOnceAndWritesNoRecord) {
  if (!reaches({"QKaddr.dat", "QKaddr.idx"})) return;
  fs::remove_all(dir.path() / GetParam().name);
  dir.write(GetParam().name, GetParam().name == "QKaddr.idx" ? " 2 \r\n" : record("Adams") + record("Baker"));
  PtySession s(dir.path(), "recadd");
  ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump();
  fresh();
  s.send("Carter");
  s.send(keys::ctrl_f10);
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  s.send("y");
  EXPECT_TRUE(s.wait_for(kErrorBox)) << s.screen_dump();
  expect_nothing_changed("recadd's save");
}

INSTANTIATE_TEST_SUITE_P(EachNameAndKind, OddNames, ::testing::ValuesIn(all_odd_names()), test_name);

}  // namespace
