// Editing in place: the form, the save prompt, and the record file's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "record/error.hpp"
#include "storage/file_system.hpp"
#include "headless_console.hpp"
#include "record/record.hpp"
#include "recview.hpp"

using namespace rec;
using rec::test::HeadlessConsole;
using rec::test::numbered_records;
using rec::test::record_bytes;

namespace {

// Each record with two fields, the first numbered.
std::string records(int n) { return numbered_records(n, "Key", {"first of {n}", "second"}); }

// The real files, with a log of the calls that change a file, and switches
// that make the file read-only from a given moment.
struct WatchedFiles final : test::ForwardingFiles {
  std::vector<std::string>& log;
  bool deny_open_for_writing = false;
  bool deny_writes = false;
  explicit WatchedFiles(std::vector<std::string>& l) : log(l) {}
  int open(const std::string& path, int flags, mode_t mode) override {
    if (deny_open_for_writing && (flags & O_ACCMODE) != O_RDONLY) return errno = EROFS, -1;
    return real_.open(path, flags, mode);
  }
  ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) override {
    if (deny_writes) return errno = EROFS, -1;
    log.push_back("write " + std::to_string(at) + " " + std::to_string(n));
    return real_.pwrite(fd, buf, n, at);
  }
  int fsync(int fd) override {
    log.push_back("fsync");
    return real_.fsync(fd);
  }
  int ftruncate(int fd, off_t length) override {
    log.push_back("truncate");
    return real_.ftruncate(fd, length);
  }
};

struct LoggedHandover final : Handover {
  std::vector<std::string>& log;
  explicit LoggedHandover(std::vector<std::string>& l) : log(l) {}
  void start(const std::string& program) override { log.push_back(program); }
  void plain_report(const std::string& line) override { log.push_back("report " + line); }
};

// recview on a Books file of `count` records, with record `row` of the first page opened and "E" pressed.
struct Session {
  HeadlessConsole h;
  std::vector<std::string> log;
  WatchedFiles files{log};
  LoggedHandover handover{log};
  test::HookedKeys keys{h.keys};
  Console console{h.screen, keys, h.sound, h.printer, handover, files};
  std::string before;

  Session(int count, int row, std::string file = "") {
    h.write_file("template.idx", "2\n");
    before = file.empty() ? records(count) : file;
    h.write_file("qkbook.dat", before);
    for (int i = 1; i < row; ++i) h.press_extended(scan::down);
    h.press(Key::plain(key::enter)).type("E");
  }
  Ending run() { return run_recview(console); }
  std::string after() const { return h.read_file("qkbook.dat"); }
  // The file as it should be with record n replaced.
  std::string with_record(int n, const std::string& image) const {
    std::string out = before;
    out.replace(static_cast<size_t>(n - 1) * kRecordSize, kRecordSize, image);
    return out;
  }
};

TEST(RecordEdit, TheEditForm) {
  Session s(3, 2);
  try {
    s.run();
  } catch (const InputEnded&) {
  }
  const HeadlessConsole& h = s.h;
  EXPECT_TRUE(h.shows(1, 1, "ENTER KEYWORD: ", 1, 2));
  EXPECT_TRUE(h.shows(1, 16, "Key 2" + std::string(20, ' '), 0, 7));  // the editor's field
  EXPECT_TRUE(h.shows(1, 41, std::string(9, ' ') + "Edit record No.:  2 " + std::string(9, ' '), 1, 2));
  EXPECT_TRUE(h.shows(1, 79, "  ", 1, 2));
  EXPECT_TRUE(h.shows(25, 1, "                     END OF FILE. <Enter> to save, <Esc> to quit.               ", 1, 2));
  EXPECT_TRUE(h.shows(2, 1, "      Author: ........................  ", 0, 7));
  EXPECT_TRUE(h.shows(2, 41, "first of 2" + std::string(30, ' '), 0, 7));  // repainted in the field colours
  EXPECT_TRUE(h.shows(24, 41, std::string(40, ' '), 0, 7));
  EXPECT_EQ(h.screen.cursor(), (Cursor{true, 1, 16, 6, 7}));
}

TEST(RecordEdit, YesWritesTheEditedImageOverTheSameRecordOnly) {
  Session s(3, 2, records(3) + std::string(50, 'q'));  // a trailing piece stays as it is
  // Keyword: "Key 2" becomes "New 2"; field 3 gets "added"; Ctrl+F10 finishes.
  s.h.type("New").press_extended(scan::down).press_extended(scan::down).press_extended(scan::down).type("added");
  s.h.press_extended(scan::ctrl_f10);
  s.h.press_extended(scan::down).type("x?Y");  // an extended key and two other letters first
  s.run();
  EXPECT_EQ(s.after(), s.with_record(2, record_bytes("New 2", {"first of 2", "second", "added"})));
  EXPECT_EQ(s.h.sound.alerts(3), 3);
  EXPECT_EQ(s.log, (std::vector<std::string>{"write 945 945", "fsync", "master"}));
  // The save prompt.
  EXPECT_TRUE(s.h.shows(15, 25, repeat(201, 1) + repeat(205, 25) + repeat(187, 1), 4, 7));
  EXPECT_TRUE(s.h.shows(16, 25, repeat(186, 1) + "  Save the record ? Y/N  " + repeat(186, 1), 4, 7));
  EXPECT_TRUE(s.h.shows(17, 25, repeat(200, 1) + repeat(205, 25) + repeat(188, 1), 4, 7));
}

TEST(RecordEdit, NoWritesNothingAndStartsTheMenu) {
  for (const char* answer : {"N", "n"}) {
    Session s(3, 1);
    s.h.type("Changed").press_extended(scan::ctrl_f10).type(answer);
    s.run();
    EXPECT_EQ(s.after(), s.before);
    EXPECT_EQ(s.log, (std::vector<std::string>{"master"}));
  }
}

TEST(RecordEdit, CodeZeroBytesAfterEachExit) {
  // A stored record holding zero bytes: Esc hands them back as they stand,
  // the normal finish makes them blanks.
  std::string image = record_bytes("Zero", {"a"});
  image[27] = '\0';
  image[944] = '\0';
  for (bool by_esc : {true, false}) {
    Session s(1, 1, image);
    s.h.press(Key::plain(by_esc ? 27 : 0));
    if (!by_esc) s.h.keys.keys.back() = Key::extended(scan::ctrl_f10);
    s.h.type("y");
    s.run();
    std::string want = image;
    if (!by_esc) want[27] = want[944] = ' ';
    EXPECT_EQ(s.after(), want) << (by_esc ? "Esc" : "Ctrl+F10");
  }
}

TEST(RecordEdit, EscKeepsTheChangesForTheSave) {
  Session s(2, 2);
  s.h.press_extended(scan::ctrl_f3).type("Esc'd").press(Key::plain(key::esc)).type("Y");
  s.run();
  EXPECT_EQ(s.after(), s.with_record(2, record_bytes("Esc'd", {"first of 2", "second"})));
}

TEST(RecordEdit, TheLastRecordCanBeEdited) {
  Session s(3, 3);
  s.h.type("Z").press_extended(scan::ctrl_f10).type("Y");
  s.run();
  EXPECT_EQ(s.after(), s.with_record(3, record_bytes("Zey 3", {"first of 3", "second"})));
}

TEST(RecordEdit, PastTheEndGivesTheEndOfFileNoticeAndTheList) {
  Session s(3, 4);
  s.h.press_extended(scan::f1);  // any key, extended too, is taken whole
  try {
    s.run();
  } catch (const InputEnded&) {
  }
  EXPECT_EQ(s.h.sound.alerts(1), 1);
  EXPECT_EQ(s.h.sound.events.size(), 2u);
  EXPECT_EQ(s.after(), s.before);
  EXPECT_TRUE(s.log.empty());
  // Back on the list: same page, bar on row 1.
  EXPECT_TRUE(s.h.shows(7, 33, "Key 1" + std::string(20, ' '), 4, 7));
  EXPECT_TRUE(s.h.shows(10, 25, " 4 ", 1, 3));
}

TEST(RecordEdit, TheEndOfFileNotice) {
  Session s(0, 1);
  try {
    s.run();
  } catch (const InputEnded&) {
  }
  EXPECT_TRUE(s.h.shows(3, 25, repeat(218, 1) + repeat(196, 30) + repeat(191, 1), 1, 2));
  EXPECT_TRUE(s.h.shows(4, 25, repeat(179, 1) + "          END OF FILE         " + repeat(179, 1), 1, 2));
  EXPECT_TRUE(s.h.shows(5, 25, repeat(192, 1) + repeat(196, 30) + repeat(217, 1), 1, 2));
  EXPECT_TRUE(s.h.shows(1, 48, "Record No.:  1 / 0 ", 1, 2));  // over the record view
}

TEST(RecordEdit, FileMadeReadOnlyBeforeTheSave) {
  // Read-only once editing is over (the file is reopened before the
  // prompt), or only when the record is written: the error box either way.
  for (bool at_reopen : {true, false}) {
    Session s(3, 1);
    s.h.type("Lost").press_extended(scan::ctrl_f10).type("Y").press(Key::plain(key::enter));
    s.keys.hook = [&](const Key& k) {
      if (at_reopen && k == Key::extended(scan::ctrl_f10)) s.files.deny_open_for_writing = true;
      if (!at_reopen && k == Key::plain('Y')) s.files.deny_writes = true;
    };
    s.run();
    EXPECT_EQ(s.after(), s.before) << at_reopen;
    EXPECT_TRUE(s.h.shows(19, 19, "             ERROR HAS OCCURED                ", 10, 6)) << at_reopen;
    EXPECT_EQ(s.log, (std::vector<std::string>{"master"})) << at_reopen;
  }
}

// Whatever another program writes while record 2 is edited, the save goes
// to the file it was read from, over that record where it stands now; when
// no record can be told to be it, the user is asked, and the edit is kept
// as a new record (the counter following) unless the user says No.
TEST(RecordEdit, WhatAnotherProgramWroteDuringTheEditIsNeverWrittenOver) {
  const std::string r1 = records(3).substr(0, kRecordSize), r2 = records(3).substr(kRecordSize, kRecordSize),
                    r3 = records(3).substr(2 * kRecordSize);
  const std::string mine = record_bytes("Mine2", {"first of 2", "second"});
  const auto renamed_in = [](HeadlessConsole& h, const std::string& bytes) {
    h.write_file("temp.dat", bytes);
    std::filesystem::rename(h.dir() / "temp.dat", h.dir() / "qkbook.dat");
  };
  struct Case {
    const char* what;
    std::function<void(HeadlessConsole&)> meanwhile;
    long saved_at;  // 0: not found, asked
    Key answer = Key::plain(key::enter);
  };
  const Case cases[] = {
      {"template.idx removed", [](HeadlessConsole& h) { std::filesystem::remove(h.dir() / "template.idx"); }, 2},
      {"template.idx switched to another template",
       [](HeadlessConsole& h) {
         h.write_file("qkmaga.dat", records(2));
         h.write_file("template.idx", "3\r\n");
       },
       2},
      {"a record appended", [](HeadlessConsole& h) { h.write_file("qkbook.dat", records(3) + record_bytes("Other")); },
       2},
      {"an earlier record deleted", [&](HeadlessConsole& h) { renamed_in(h, r2 + r3); }, 1},
      {"the file sorted", [&](HeadlessConsole& h) { renamed_in(h, r3 + r1 + r2); }, 3},
      {"the file replaced, the record where it was", [&](HeadlessConsole& h) { renamed_in(h, r3 + r2 + r1); }, 2},
      {"this record saved by another",
       [&](HeadlessConsole& h) { h.write_file("qkbook.dat", r1 + record_bytes("Key 2", {"saved elsewhere"}) + r3); }, 0},
      {"this record saved by another, and No", [&](HeadlessConsole& h) { h.write_file("qkbook.dat", r3 + r1); }, 0,
       Key::plain('n')},
      {"two records now alike, neither where it was", [&](HeadlessConsole& h) { renamed_in(h, r1 + r3 + r2 + r2); },
       0},
      {"the file removed", [](HeadlessConsole& h) { std::filesystem::remove(h.dir() / "qkbook.dat"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(3, 2);
    s.h.write_file("QKbook.idx", " 3 \r\n");
    s.h.type("Mine").press_extended(scan::ctrl_f10).type("Y").press(c.answer);
    std::string meanwhile;
    s.keys.hook = [&](const Key& k) {
      if (k != Key::extended(scan::ctrl_f10)) return;
      c.meanwhile(s.h);
      meanwhile = s.h.exists("qkbook.dat") ? s.h.read_file("qkbook.dat") : "";
    };
    s.run();
    const bool asked = s.h.shows(11, 22, "CHANGED BY ANOTHER PROGRAM MEANWHILE:", 0, 7) &&
                       s.h.shows(12, 22, "SAVE THE EDIT AS A NEW RECORD ?", 0, 7);
    EXPECT_EQ(asked, c.saved_at == 0);
    std::string expected = meanwhile;
    std::string counter = " 3 \r\n";
    if (c.saved_at) {
      expected.replace(static_cast<size_t>(c.saved_at - 1) * kRecordSize, kRecordSize, mine);
    } else if (c.answer == Key::plain(key::enter)) {
      expected += mine;
      counter = std::string(" ") + std::to_string(expected.size() / kRecordSize) + " \r\n";
    }
    EXPECT_EQ(s.after(), expected);
    EXPECT_EQ(s.h.read_file("QKbook.idx"), counter);
    if (s.h.exists("qkmaga.dat")) {
      EXPECT_EQ(s.h.read_file("qkmaga.dat"), records(2));
    }
    EXPECT_EQ(s.log.back(), "master");
  }
}

TEST(RecordEdit, FailureInsideTheEditorReachesTheTrapWithNothingWritten) {
  Session s(3, 1);
  s.h.type("Typed").press_extended(scan::down).type("Y").press(Key::plain(key::enter));
  s.keys.hook = [&](const Key& k) {
    if (k == Key::extended(scan::down)) fail(code::device_error, "the keyboard failed");
  };
  s.run();
  EXPECT_TRUE(s.h.shows(19, 19, "               DEVICE ERROR                   ", 10, 6));
  EXPECT_EQ(s.after(), s.before);
  EXPECT_EQ(s.log, (std::vector<std::string>{"master"}));
}

}  // namespace
