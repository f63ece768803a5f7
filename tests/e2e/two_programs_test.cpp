// Two of our programs at once on one data directory, each a real process:
// afterwards every record typed or imported is in the file exactly once, or
// the user was told it was not saved, and nothing was written over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "storage/data_lock.hpp"
#include "storage/file_system.hpp"
#include "pty_session.hpp"
#include "record/record.hpp"

using namespace rec::e2e;
namespace fs = std::filesystem;

namespace {

std::string record(const std::string& keyword) {
  std::string r(rec::kRecordSize, ' ');
  r.replace(0, keyword.size(), keyword);
  return r;
}

std::string records(int n, const std::string& word = "Vendor") {
  std::string out;
  for (int i = n; i >= 1; --i) out += record(word + " " + std::to_string(100000 + i));  // unsorted
  return out;
}

// The keywords of a record file, sorted, to compare as sets with repeats.
std::vector<std::string> keywords(const std::string& file) {
  std::vector<std::string> out;
  for (size_t at = 0; at + rec::kRecordSize <= file.size(); at += rec::kRecordSize) {
    std::string k = file.substr(at, rec::kKeywordWidth);
    k.erase(k.find_last_not_of(' ') + 1);
    out.push_back(k);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
  std::sort(a.begin(), a.end());
  return a;
}

std::string csv_of(const std::vector<std::string>& keys) {
  std::string text = "record,keyword" + std::string(23, ',') + "\r\n";
  for (const auto& k : keys) text += "1," + k + std::string(23, ',') + "\r\n";
  return text;
}

// rectool run beside the screen programs, its output kept in files.
class Tool {
 public:
  Tool(const fs::path& dir, const std::vector<std::string>& args) : out_(dir / ".tool-out"), err_(dir / ".tool-err") {
    const std::string program = program_path("rectool").string();
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (::chdir(dir.c_str()) < 0) ::_exit(127);
      ::dup2(::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      ::dup2(::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Tool() {
    if (!status_) finish();
  }
  int finish() {
    int w = 0;
    ::waitpid(pid_, &w, 0);
    status_ = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
    return *status_;
  }
  std::string err() const { return read(err_); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The stand-in menu logs each start: the programs that handed over so far.
bool wait_for_menus(const DataDir& dir, int n, int timeout_ms = 20000) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    if (dir.master_starts() >= n) return true;
    ::usleep(20000);
  }
  return false;
}

void open_form(PtySession& s) { ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump(); }

void save_form(PtySession& s, const std::string& keyword) {
  s.send(keyword);
  s.send(keys::ctrl_f10);
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  s.send("Y");
  ASSERT_TRUE(s.wait_for("NEXT RECORD ?")) << s.screen_dump();
  s.send("n");
}

// recview with record 1 of the list open for editing.
void edit_first(PtySession& s) {
  ASSERT_TRUE(s.wait_for("Vendor")) << s.screen_dump();
  s.send(keys::enter);
  ASSERT_TRUE(s.wait_for("<E> EDIT")) << s.screen_dump();
  s.send("E");
  ASSERT_TRUE(s.wait_for("ENTER KEYWORD: ")) << s.screen_dump();
}

// Types over the keyword's first letters and answers the save prompt.
void save_edit(PtySession& s, const std::string& over) {
  s.send(over);
  s.send(keys::ctrl_f10);
  ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
  s.send("Y");
}

constexpr const char* kChangedMeanwhile = "CHANGED BY ANOTHER PROGRAM MEANWHILE:";

struct Vendors {
  DataDir dir;
  std::string before;
  explicit Vendors(int n = 7) : before(records(n)) {
    dir.write("template.idx", "7\r\n");
    dir.write("QKvend.dat", before);
    dir.write("QKvend.idx", std::string(" ") + std::to_string(n) + " \r\n");
  }
  std::string now() const { return dir.read("QKvend.dat"); }
  // The whole sort: it hands over to the menu when done.
  void sort() const {
    const int menus = dir.master_starts();
    PtySession sorting(dir.path(), "recsort");
    ASSERT_TRUE(wait_for_menus(dir, menus + 1)) << sorting.screen_dump();
  }
};

}  // namespace

// Another program writes while a form is open; then the form saves behind
// whatever the file holds by then.
TEST(TwoPrograms, AFormSavesAfterWhatAnotherProgramWroteMeanwhile) {
  struct Case {
    const char* what;
    std::function<void(Vendors&)> meanwhile;
    std::vector<std::string> added;  // keywords, the form's last
    const char* counter;
  };
  const Case cases[] = {
      {"a second form saves",
       [](Vendors& v) {
         PtySession other(v.dir.path(), "recadd");
         open_form(other);
         save_form(other, "Other");
         ASSERT_TRUE(wait_for_menus(v.dir, 1)) << other.screen_dump();
       },
       {"Other", "Typed"}, " 9 \r\n"},
      {"an import",
       [](Vendors& v) {
         v.dir.write("in.csv", csv_of({"Imported 1", "Imported 2"}));
         Tool import(v.dir.path(), {"-t", "7", "import", "in.csv"});
         ASSERT_EQ(import.finish(), 0) << import.err();
       },
       {"Imported 1", "Imported 2", "Typed"}, " 10 \r\n"},
      {"a sort", [](Vendors& v) { v.sort(); }, {"Typed"}, " 8 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vendors v;
    PtySession form(v.dir.path(), "recadd");
    open_form(form);
    const int menus = v.dir.master_starts();
    c.meanwhile(v);
    save_form(form, "Typed");
    ASSERT_TRUE(wait_for_menus(v.dir, menus + 1)) << form.screen_dump();
    EXPECT_EQ(keywords(v.now()), plus(keywords(v.before), c.added));
    EXPECT_EQ(v.now().substr(v.now().size() - rec::kRecordSize), record("Typed"));
    EXPECT_EQ(v.dir.read("QKvend.idx"), c.counter);
  }
}

// The edit is of record 1 as it was read; after a sort that record has
// another number, and after a switch of template another file is the chosen
// one. Once another program changed the record itself, the edit is kept as
// a new record.
TEST(TwoPrograms, ASortOrATemplateSwitchDuringAnEdit) {
  {
    Vendors v;
    PtySession edit(v.dir.path(), "recview");
    edit_first(edit);
    v.sort();
    std::string want = v.now();
    const size_t moved_to = want.find(v.before.substr(0, rec::kRecordSize));
    ASSERT_NE(moved_to, 0u);
    ASSERT_NE(moved_to, std::string::npos);
    want.replace(moved_to, 4, "Mine");
    save_edit(edit, "Mine");
    ASSERT_TRUE(wait_for_menus(v.dir, 2)) << edit.screen_dump();
    EXPECT_EQ(v.now(), want);
  }
  {
    Vendors v;
    PtySession edit(v.dir.path(), "recview");
    edit_first(edit);
    std::string changed = v.before;
    changed.replace(0, 5, "Other");
    v.dir.write("QKvend.dat", changed);
    save_edit(edit, "Mine");
    ASSERT_TRUE(edit.wait_for(kChangedMeanwhile)) << edit.screen_dump();
    edit.send(keys::enter);
    ASSERT_TRUE(wait_for_menus(v.dir, 1)) << edit.screen_dump();
    std::string mine = v.before.substr(0, rec::kRecordSize);
    mine.replace(0, 4, "Mine");
    EXPECT_EQ(v.now(), changed + mine);
    EXPECT_EQ(v.dir.read("QKvend.idx"), " 8 \r\n");
  }
  {
    // The second menu writes template.idx as it starts a program for
    // template 2 (there is none here to start, so it stays and says so).
    Vendors v;
    const std::string books = records(3, "Book");
    v.dir.write("qkbook.dat", books);
    PtySession edit(v.dir.path(), "recview");
    edit_first(edit);
    PtySession menu(v.dir.path(), "master");  // the real menu, from build/bin
    ASSERT_TRUE(menu.wait_for("MAIN MENU")) << menu.screen_dump();
    menu.send("2v");
    ASSERT_TRUE(menu.wait_until([&] { return v.dir.read("template.idx") == "2\r\n"; })) << menu.screen_dump();
    save_edit(edit, "Mine");
    ASSERT_TRUE(wait_for_menus(v.dir, 1)) << edit.screen_dump();
    std::string want = v.before;
    want.replace(0, 4, "Mine");
    EXPECT_EQ(v.now(), want);
    EXPECT_EQ(v.dir.read("qkbook.dat"), books);
  }
}

TEST(TwoPrograms, AnImportDuringALongSortWaitsForIt) {
  Vendors v(32764);  // as long a sort as leaves room for the three below 32,767
  v.dir.write("in.csv", csv_of({"Late 1", "Late 2", "Late 3"}));
  const int menus = v.dir.master_starts();
  PtySession sorting(v.dir.path(), "recsort");
  ASSERT_TRUE(sorting.wait_for("Sorting...", 5000, 0)) << sorting.screen_dump();
  Tool import(v.dir.path(), {"-t", "7", "import", "in.csv"});
  ASSERT_EQ(import.finish(), 0) << import.err();
  ASSERT_TRUE(wait_for_menus(v.dir, menus + 1)) << sorting.screen_dump();
  EXPECT_EQ(keywords(v.now()), plus(keywords(v.before), {"Late 1", "Late 2", "Late 3"}));
  EXPECT_EQ(v.dir.read("QKvend.idx"), " 32767 \r\n");
}

// The lock of the directory, as another program holds it.
std::optional<rec::DataLock> hold_the_lock(const DataDir& dir) {
  const fs::path here = fs::current_path();
  fs::current_path(dir.path());
  std::optional<rec::DataLock> held = rec::DataLock::try_take(rec::posix_files());
  fs::current_path(here);
  return held;
}

// --wait bounds the wait: past it, nothing written and status 3.
TEST(TwoPrograms, RectoolWaitsNoLongerThanItsLimit) {
  Vendors v;
  const std::optional<rec::DataLock> held = hold_the_lock(v.dir);
  ASSERT_TRUE(held);
  for (const auto& [wait, told] : std::vector<std::pair<std::string, std::string>>{
           {"0.2", "(waited 0.2 seconds, --wait)"}, {"0", "(--no-wait)"}}) {
    Tool limited(v.dir.path(), {"--wait", wait, "-t", "7", "delete", "1"});
    EXPECT_EQ(limited.finish(), 3) << limited.err();
    EXPECT_NE(limited.err().find("nothing was changed " + told), std::string::npos) << limited.err();
    EXPECT_EQ(v.now(), v.before);
  }
}

// Another program holding the lock, as a long write would: rectool waits
// and says so, or with --no-wait gives up at once; a form shows a notice
// and Esc gives up into the error box. Nothing is written by those that
// give up.
TEST(TwoPrograms, WaitingForTheLockAndGivingUp) {
  Vendors v;
  v.dir.write("in.csv", csv_of({"Imported"}));
  const fs::path here = fs::current_path();
  fs::current_path(v.dir.path());
  std::optional<rec::DataLock> held = rec::DataLock::try_take(rec::posix_files());
  fs::current_path(here);
  ASSERT_TRUE(held);

  Tool refused(v.dir.path(), {"--no-wait", "-t", "7", "import", "in.csv"});
  EXPECT_EQ(refused.finish(), 3);
  EXPECT_NE(refused.err().find("another program is writing"), std::string::npos) << refused.err();
  EXPECT_EQ(v.now(), v.before);

  PtySession form(v.dir.path(), "recadd");
  open_form(form);
  form.send("Given up");
  form.send(keys::ctrl_f10);
  ASSERT_TRUE(form.wait_for("Save the record ? Y/N")) << form.screen_dump();
  form.send("Y");
  ASSERT_TRUE(form.wait_for("Another program is writing the files")) << form.screen_dump();
  form.send(keys::esc);
  ASSERT_TRUE(form.wait_for("We've got a problem")) << form.screen_dump();

  Tool waiting(v.dir.path(), {"-t", "7", "import", "in.csv"});
  ASSERT_TRUE(form.wait_until([&] { return waiting.err().find("waiting") != std::string::npos; })) << waiting.err();
  EXPECT_EQ(v.now(), v.before);
  held.reset();
  EXPECT_EQ(waiting.finish(), 0) << waiting.err();
  EXPECT_EQ(v.now(), v.before + record("Imported"));
  EXPECT_EQ(v.dir.read("QKvend.idx"), " 8 \r\n");
}

// Another program imports and deletes while a menu and a keyword list are
// up: both show it within about a second, without a key (waited for up to
// five).
TEST(TwoPrograms, TheMenuAndTheListFollowAnImportAndADelete) {
  Vendors v(3);  // Vendor 100003, 100002, 100001
  v.dir.write("in.csv", csv_of({"Imported"}));
  PtySession menu(v.dir.path(), "master");
  ASSERT_TRUE(menu.wait_for("MAIN MENU")) << menu.screen_dump();
  PtySession list(v.dir.path(), "recview");
  ASSERT_TRUE(list.wait_for("Vendor 100001")) << list.screen_dump();
  const auto vendors_count = [&] { return menu.text(12, 50, 9); };  // template 7's line
  ASSERT_EQ(vendors_count(), "       3 ") << menu.screen_dump();

  Tool import(v.dir.path(), {"-t", "7", "import", "in.csv"});
  ASSERT_EQ(import.finish(), 0) << import.err();
  EXPECT_TRUE(menu.wait_until([&] { return vendors_count() == "       4 "; }, 5000)) << menu.screen_dump();
  EXPECT_TRUE(list.wait_until([&] { return list.text(10, 33, 8) == "Imported"; }, 5000)) << list.screen_dump();

  Tool deleted(v.dir.path(), {"-t", "7", "delete", "1"});
  ASSERT_EQ(deleted.finish(), 0) << deleted.err();
  EXPECT_TRUE(menu.wait_until([&] { return vendors_count() == "       3 "; }, 5000)) << menu.screen_dump();
  EXPECT_TRUE(list.wait_until([&] { return list.text(7, 33, 13) == "Vendor 100002"; }, 5000)) << list.screen_dump();
  EXPECT_EQ(list.text(9, 33, 8), "Imported") << list.screen_dump();
}
