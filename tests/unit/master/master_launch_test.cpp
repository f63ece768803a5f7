// What the menu leaves on disk before it starts a program, and what it does
// when it cannot.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "storage/data_lock.hpp"
#include "headless_console.hpp"
#include "master.hpp"
#include "menu_screen.hpp"

using namespace rec;
using namespace rec::test;

namespace {

// The real files, with chosen operations refused the way a read-only
// directory or a failing disk refuses them (root ignores permissions, so a
// chmod cannot stand in).
struct RefusingFiles final : test::ForwardingFiles {
  // Returns the errno to fail with, or 0 to let the call through. It sees the path and the flags,
  // so a test can refuse one name or just the opens that would create a file.
  std::function<int(const std::string&, int)> refuse_open = [](const std::string&, int) { return 0; };
  // When not 0, each fsync fails with this errno.
  int refuse_fsync = 0;
  int open(const std::string& path, int flags, mode_t mode) override {
    // Fails as the system call does, with errno set and -1 returned, and without touching the real
    // file.
    if (const int err = refuse_open(path, flags)) return errno = err, -1;
    return real_.open(path, flags, mode);
  }
  int fsync(int fd) override { return refuse_fsync ? (errno = refuse_fsync, -1) : real_.fsync(fd); }
};


// The names of the directory, but for the lock file, which stays once made.
std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) out.insert(entry.path().filename().string());
  // Erasing a name that is not there does nothing, so this also works when no lock file was made.
  out.erase(kDataLockName);
  return out;
}

}  // namespace

// Each case types a template number and a command, in either letter case, with Enter standing for
// view. "12V" must store 12: its two digits form one number and do not choose template 1 and then
// 2.
TEST(MasterLaunch, WritesTheTemplateNumberThenStartsTheProgram) {
  struct Case {
    std::string keys;
    std::string program;
    std::string template_idx;
  };
  for (const auto& test : std::vector<Case>{{"2v", "recview", "2\r\n"},
                                            {"2\r", "recview", "2\r\n"},
                                            {"12V", "recview", "12\r\n"},
                                            {"9s", "recsort", "9\r\n"},
                                            {"13S", "recsort", "13\r\n"},
                                            {"5a", "recadd", "5\r\n"}}) {
    SCOPED_TRACE(test.keys);
    HeadlessConsole c;
    c.write_file("qkbook.dat", numbered_records(2, "Keyword"));
    c.type(test.keys);
    std::set<std::string> files_seen;  // as the program finds them
    // Takes the listing at the moment of the start. Looking only afterwards would not show whether
    // the files were complete when the program began.
    c.handover.on_start = [&](const std::string&) { files_seen = names_in(c.dir()); };
    const Ending e = run_master(c.console);
    EXPECT_EQ(c.handover.started, std::vector<std::string>{test.program});
    EXPECT_EQ(c.read_file("template.idx"), test.template_idx);
    EXPECT_FALSE(e.start_master);
    // Nothing left behind but what the program needs.
    std::set<std::string> expected = {"qkbook.dat", "template.idx"};
    // Template 5 has no counter file here, and recadd is the one program that needs it, so only
    // that case gains a file.
    if (test.program == "recadd") expected.insert("QKcoins.idx");
    EXPECT_EQ(names_in(c.dir()), expected);
    EXPECT_EQ(files_seen, expected);
  }
}

TEST(MasterLaunch, AddCreatesAMissingCounterAtTheRecordCount) {
  HeadlessConsole c;
  // 12 whole records and 500 loose bytes count as 12. The address file below holds 5, so a count
  // taken from the wrong template would show.
  c.write_file("QKbook.dat", numbered_records(12, "Keyword") + std::string(500, 'z'));  // a trailing piece is no record
  c.write_file("QKaddr.dat", numbered_records(5, "Keyword"));
  c.type("2a");
  run_master(c.console);
  EXPECT_EQ(c.handover.started, std::vector<std::string>{"recadd"});
  EXPECT_EQ(c.read_file("QKBook.idx"), " 12 \r\n");

  HeadlessConsole fresh;  // no record file: the counter starts at 0, no record file made
  // Template 7 has neither a record file nor a counter, so both the count of 0 and the file name
  // come from the menu's own table.
  fresh.type("7a");
  run_master(fresh.console);
  EXPECT_EQ(fresh.read_file("QKvend.idx"), " 0 \r\n");
  EXPECT_EQ(names_in(fresh.dir()), (std::set<std::string>{"QKvend.idx", "template.idx"}));
}

TEST(MasterLaunch, AnExistingCounterIsNeverTouched) {
  HeadlessConsole c;
  c.write_file("QKbook.dat", numbered_records(4, "Keyword"));
  // 3 is less than the 4 records, which does not stop recadd. The name is found although its
  // spelling differs from the menu's own.
  c.write_file("qkbook.IDX", "3\n");  // another spelling, another layout, behind the count
  c.type("2a");
  run_master(c.console);
  EXPECT_EQ(c.handover.started, std::vector<std::string>{"recadd"});
  EXPECT_EQ(c.read_file("qkbook.IDX"), "3\n");
  // A second counter in the menu's spelling would leave two files that disagree.
  EXPECT_FALSE(c.exists("QKBook.idx"));
}

TEST(MasterLaunch, AnExistingTemplateIndexIsReplacedWhereReadersFindIt) {
  HeadlessConsole c;
  c.write_file("Template.IDX", "7 and more text\r\n");
  c.type("3v");
  run_master(c.console);
  // The whole content is replaced, not just the number at its start, and the file keeps the
  // spelling it had.
  EXPECT_EQ(c.read_file("Template.IDX"), "3\r\n");
  EXPECT_EQ(names_in(c.dir()), (std::set<std::string>{"Template.IDX"}));
}

// A line of the problem box, without the blanks that centre it.
std::string box_line(const HeadlessConsole& c, int row) {
  std::string t = c.text(row, 16, 50);
  // An all-blank row gives an empty string: this erase removes everything, and the next one then
  // starts at position 0.
  t.erase(0, t.find_first_not_of(' '));
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

TEST(MasterLaunch, AProgramThatCannotStartIsShownAndTheMenuStays) {
  // Fails from inside the start itself, with the errno a real start would give; recadd is let
  // through so that a later start can succeed.
  const auto recsort_missing_recview_refused = [](const std::string& program) {
    if (program == "recsort") fail_errno(ENOENT, "cannot start ./recsort");
    if (program == "recview") fail_errno(EACCES, "cannot start ./recview");
  };

  HeadlessConsole c;
  c.handover.on_start = recsort_missing_recview_refused;
  c.type("4s");
  // InputEnded means that the key script ran out while something waited for a key, so the screen
  // can be read as it stood at that moment.
  EXPECT_THROW(run_master(c.console), InputEnded);  // the box waits for its key
  EXPECT_EQ(box_line(c, 11), "CANNOT START ./recsort");
  EXPECT_EQ(box_line(c, 12), "NO SUCH FILE OR DIRECTORY");
  EXPECT_TRUE(c.shows(10, 15, "\xC9\xCD", 4, 7));
  // The text is 22 wide in a box of 50, so (50 - 22) / 2 = 14 blanks stand before it.
  EXPECT_TRUE(c.shows(11, 16, std::string(50, ' ').replace(14, 22, "CANNOT START ./recsort"), 4, 7));
  EXPECT_TRUE(c.shows(14, 33, " Press any key ", 4, 7));
  EXPECT_EQ(c.sound.alerts(1), 1);
  // The number is written before the start is tried, so it stays even though the start failed.
  EXPECT_EQ(c.read_file("template.idx"), "4\r\n");

  HeadlessConsole refused;
  refused.handover.on_start = recsort_missing_recview_refused;
  refused.type("v");
  EXPECT_THROW(run_master(refused.console), InputEnded);
  EXPECT_EQ(box_line(refused, 11), "CANNOT START ./recview");
  EXPECT_EQ(box_line(refused, 12), "PERMISSION DENIED");

  // Any key closes the box: the menu is back whole, and goes on working.
  HeadlessConsole after;
  after.handover.on_start = recsort_missing_recview_refused;
  // F1 has a meaning of its own in the menu. That the plain menu is back afterwards shows that the
  // box used up the key.
  after.type("4s").press_extended(scan::f1);
  EXPECT_THROW(run_master(after.console), InputEnded);
  EXPECT_TRUE(after.shows(menu_row(4), 25, "Music cassettes and CDs", 4, 7));
  EXPECT_TRUE(after.shows(menu_row(5), 25, "Coins", 0, 6));
  EXPECT_EQ(after.row(11).find("CANNOT START"), std::string::npos);
  // A start that failed must not be recorded as one that took place.
  EXPECT_TRUE(after.handover.started.empty());

  HeadlessConsole then;
  then.handover.on_start = recsort_missing_recview_refused;
  then.type("4s").press_extended(scan::f1).type("a");
  run_master(then.console);
  EXPECT_EQ(then.handover.started, std::vector<std::string>{"recadd"});
}

// The lock file as a link, or one that cannot be opened: its name in the
// box, not a number.
TEST(MasterLaunch, ALockFileThatCannotBeUsedIsNamed) {
  {
    HeadlessConsole c;
    c.write_file("elsewhere", "");
    // The link's target exists and could be opened; being a link is reason enough to refuse it.
    std::filesystem::create_symlink("elsewhere", "recmenu.lock");
    c.type("2v");
    EXPECT_THROW(run_master(c.console), InputEnded);
    EXPECT_EQ(box_line(c, 11), "CANNOT USE THE LOCK FILE recmenu.lock");
    EXPECT_EQ(box_line(c, 12), "IT IS A LINK, NOT A FILE");
    EXPECT_TRUE(c.handover.started.empty());
  }
  HeadlessConsole c;
  c.write_file("recmenu.lock", "");
  RefusingFiles files;
  files.refuse_open = [](const std::string& name, int) { return name == "recmenu.lock" ? EACCES : 0; };
  // Shares the screen, keys and handover with c but puts the refusing files in place of the real
  // ones. The run has to use this console, since c.console would bypass them.
  Console console{c.screen, c.keys, c.sound, c.printer, c.handover, files};
  c.type("2v");
  EXPECT_THROW(run_master(console), InputEnded);
  EXPECT_EQ(box_line(c, 11), "CANNOT USE THE LOCK FILE recmenu.lock");
  EXPECT_EQ(box_line(c, 12), "PERMISSION DENIED");
  EXPECT_TRUE(c.handover.started.empty());
}

TEST(MasterLaunch, AReadOnlyDirectoryIsShownAndNothingStarts) {
  HeadlessConsole c;
  c.write_file("template.idx", "6\r\n");
  RefusingFiles files;
  // Only opens that may create a file fail, as in a read-only directory. Reading still works, so
  // the menu comes up as usual and the trouble begins at the write.
  files.refuse_open = [](const std::string&, int flags) { return (flags & O_CREAT) ? EACCES : 0; };
  Console console{c.screen, c.keys, c.sound, c.printer, c.handover, files};
  c.type("2v");
  EXPECT_THROW(run_master(console), InputEnded);
  EXPECT_EQ(box_line(c, 11), "CANNOT WRITE template.idx");
  EXPECT_EQ(box_line(c, 12), "PERMISSION DENIED");
  EXPECT_TRUE(c.handover.started.empty());
  EXPECT_EQ(c.read_file("template.idx"), "6\r\n");

  // The counter file is refused alone: template.idx may be written, but
  // recadd is not started without its counter.
  HeadlessConsole d;
  // EROFS is used here where the first half had EACCES; both must give the same words in the box.
  files.refuse_open = [](const std::string& path, int flags) {
    return (flags & O_CREAT) && path.find(".idx") != std::string::npos && path.find("template") == std::string::npos ? EROFS : 0;
  };
  Console console_d{d.screen, d.keys, d.sound, d.printer, d.handover, files};
  d.type("2a");
  EXPECT_THROW(run_master(console_d), InputEnded);
  EXPECT_EQ(box_line(d, 11), "CANNOT CREATE QKBook.idx");
  EXPECT_EQ(box_line(d, 12), "PERMISSION DENIED");
  EXPECT_TRUE(d.handover.started.empty());
}

TEST(MasterLaunch, AFailedWriteLeavesTheOldTemplateIndexAndNoScratchFile) {
  HeadlessConsole c;
  c.write_file("template.idx", "6\r\n");
  RefusingFiles files;
  // The new content can be written but not confirmed on the disk, so it must not take the place of
  // the old file.
  files.refuse_fsync = EIO;
  Console console{c.screen, c.keys, c.sound, c.printer, c.handover, files};
  c.type("2v");
  EXPECT_THROW(run_master(console), InputEnded);
  EXPECT_EQ(box_line(c, 12), "DEVICE ERROR");
  EXPECT_EQ(c.read_file("template.idx"), "6\r\n");
  EXPECT_EQ(names_in(c.dir()), (std::set<std::string>{"template.idx"}));
}

TEST(MasterLaunch, AnUnreadableRecordFileIsCountedAsUnknown) {
  HeadlessConsole c;
  c.write_file("qkvend.dat", numbered_records(3, "Keyword"));
  RefusingFiles files;
  // The name is compared as it is spelled on the disk, since that is the spelling the menu opens.
  files.refuse_open = [](const std::string& path, int) { return path == "qkvend.dat" ? EACCES : 0; };
  Console console{c.screen, c.keys, c.sound, c.printer, c.handover, files};
  c.type("7a");
  EXPECT_THROW(run_master(console), InputEnded);
  EXPECT_EQ(box_line(c, 11), "CANNOT READ qkvend.dat");  // no counter guessed for it
  EXPECT_FALSE(c.exists("QKvend.idx"));
  EXPECT_THROW(run_master(console), InputEnded);  // the box covered the line; a fresh menu
  EXPECT_EQ(c.text(menu_row(7), 50, 9), "       ? ");
}

TEST(MasterLaunch, ARecordFileThatIsADirectoryIsCountedAsUnknown) {
  HeadlessConsole c;
  // A directory can be opened for reading without an error, so a successful open does not prove
  // that there are records to count.
  std::filesystem::create_directory(c.dir() / "qkvend.dat");
  c.type("7a");
  EXPECT_THROW(run_master(c.console), InputEnded);
  EXPECT_EQ(box_line(c, 11), "CANNOT READ qkvend.dat");
  EXPECT_EQ(box_line(c, 12), "IS A DIRECTORY, NOT A FILE");
  EXPECT_THROW(run_master(c.console), InputEnded);
  EXPECT_EQ(c.text(menu_row(7), 50, 9), "       ? ");
  EXPECT_TRUE(c.handover.started.empty());
}

TEST(MasterLaunch, ACounterBeyondTheRecordsIsShownInsteadOfStartingRecadd) {
  struct Case {
    // The exact bytes of the counter file; with 0 in records, no record file is made at all.
    std::string counter;
    int records;
    bool starts;
    std::string lines[3];
  };
  const Case cases[] = {
      {" 8 \r\n", 7, false, {"COUNTER FILE QKvend.idx HOLDS 8", "BUT qkvend.dat HAS 7 RECORDS", "NOTHING IS ADDED; rectool check DESCRIBES IT"}},
      {" 2 \r\n", 0, false, {"COUNTER FILE QKvend.idx HOLDS 2", "BUT QKvend.dat HAS 0 RECORDS", "NOTHING IS ADDED; rectool check DESCRIBES IT"}},
      {" 7 \r\n", 7, true, {}},
      {" 3 \r\n", 7, true, {}},
      {"", 7, true, {}},  // unreadable as a number: recadd's own error box tells
  };
  // The limit is the record count itself: 8 against 7 is refused, while 7 against 7 and 3 against
  // 7 start recadd.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.counter + " against " + std::to_string(k.records));
    HeadlessConsole c;
    // Without a file the box can only use the menu's own spelling, QKvend.dat; with one it shows
    // the name found, qkvend.dat.
    if (k.records > 0) c.write_file("qkvend.dat", numbered_records(k.records, "Keyword"));
    c.write_file("QKvend.idx", k.counter);
    c.type("7a");
    if (k.starts) {
      run_master(c.console);
      EXPECT_EQ(c.handover.started, std::vector<std::string>{"recadd"});
      continue;
    }
    EXPECT_THROW(run_master(c.console), InputEnded);
    EXPECT_TRUE(c.handover.started.empty());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(box_line(c, 11 + i), k.lines[i]);
    EXPECT_EQ(c.read_file("QKvend.idx"), k.counter) << "the counter is left for the user to mend";
  }
}
