/*
 * Checks the numbered record file and the template number kept in template.idx. A record is 945
 * bytes and record n starts at (n - 1) * 945, so the tests compare the raw bytes on disk with what
 * RecordFile reads and writes. Failures of file calls are brought about through h.files or a class
 * derived from FaultyFiles, and must come out as error codes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "record/error.hpp"
#include "screen/error_trap.hpp"
#include "storage/file_names.hpp"
#include "headless_console.hpp"
#include "storage/number_file.hpp"
#include "storage/record_file.hpp"

using namespace rec;
using rec::test::failure_code;
using rec::test::HeadlessConsole;
using rec::test::record_bytes;

TEST(RecordFile, CreatedEmptyWhenAbsentAndCountsWholeRecordsOnly) {
  HeadlessConsole h;
  {
    RecordFile f(h.files, "qkbook.dat");
    EXPECT_EQ(f.count(), 0);
  }
  EXPECT_TRUE(h.exists("qkbook.dat"));
  // 945 and 55 bytes make 1000, which is one whole record and the start of a second that count
  // leaves out.
  h.write_file("qkbook.dat", record_bytes("one") + std::string(55, 'x'));
  RecordFile f(h.files, "qkbook.dat");
  EXPECT_EQ(f.count(), 1);
  EXPECT_EQ(f.read(1).keyword(), std::string("one") + std::string(22, ' '));
  // Beyond the end: the bytes that exist, then zero bytes.
  const Record second = f.read(2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.bytes.data()), 55), std::string(55, 'x'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.bytes.data()) + 55, 890), std::string(890, '\0'));
  // Record 3 would start at byte 1890, past the end of the 1000 bytes, so reading it gives an
  // empty record and no failure.
  EXPECT_EQ(f.read(3), Record{});
}

TEST(RecordFile, WritesCutOrPadTextsAndReplaceOrAppend) {
  HeadlessConsole h;
  RecordFile f(h.files, "QKbook.dat");
  std::vector<std::string> texts(24, "");
  texts[0] = std::string(30, 'K');
  texts[1] = "abc";
  f.write(1, Record::from_texts(texts));
  f.write(2, Record::from_texts({"second"}));
  // Writing record 1 again replaces all of it: slots without a text become blanks, so the "abc"
  // from the first write must be gone from bytes 25 to 64.
  f.write(1, Record::from_texts({"first"}));
  EXPECT_EQ(f.count(), 2);
  const std::string bytes = h.read_file("QKbook.dat");
  ASSERT_EQ(bytes.size(), 1890u);
  EXPECT_EQ(bytes.substr(0, 25), "first" + std::string(20, ' '));
  EXPECT_EQ(bytes.substr(25, 40), std::string(40, ' '));
  EXPECT_EQ(bytes.substr(945, 25), "second" + std::string(19, ' '));

  Record r = Record::blank();
  // Slot 0 is the 25-byte keyword, so 5 of the 30 letters are cut off; slot 1 has 40 bytes and
  // "abc" gets 37 blanks.
  r.set_slot(0, std::string(30, 'K'));
  r.set_slot(1, "abc");
  EXPECT_EQ(r.keyword(), std::string(25, 'K'));
  EXPECT_EQ(r.field(1), "abc" + std::string(37, ' '));
  // Records are numbered from 1, so 0 and negative numbers are refused for writing and reading
  // alike.
  EXPECT_EQ(failure_code([&] { f.write(0, r); }), code::bad_record_number);
  EXPECT_EQ(failure_code([&] { f.read(-1); }), code::bad_record_number);
}

TEST(RecordFile, NamesAreResolvedWithoutRegardToCase) {
  HeadlessConsole h;
  h.write_file("QKbook.dat", record_bytes("written by add"));
  RecordFile f(h.files, "qkbook.dat");
  EXPECT_EQ(f.name(), "QKbook.dat");
  EXPECT_EQ(f.count(), 1);
  // Several spellings: the bytewise smallest wins, for every program alike.
  h.write_file("qkBOOK.dat", "");
  // Upper-case Q sorts before lower-case q as a byte, so QKbook.dat wins over qkBOOK.dat whatever
  // spelling is asked for.
  EXPECT_EQ(resolve_name(h.files, "QKBOOK.DAT"), "QKbook.dat");
  // Without a match the name comes back as it was given, which is the name a new file then gets.
  EXPECT_EQ(resolve_name(h.files, "qknone.dat"), "qknone.dat");
}

TEST(RecordFile, FailuresOfTheFileCallsBecomeErrorCodes) {
  HeadlessConsole h;
  h.write_file("qkbook.dat", record_bytes("one"));
  ::chmod("qkbook.dat", 0444);
  if (::geteuid() != 0) {  // root may write anyway
    EXPECT_EQ(failure_code([&] { RecordFile f(h.files, "qkbook.dat"); }), code::permission_denied);
  }
  ::chmod("qkbook.dat", 0644);

  RecordFile f(h.files, "qkbook.dat");
  // Armed after the file was opened, so the call that fails belongs to the read.
  h.files.arm(1, EIO);
  EXPECT_EQ(failure_code([&] { f.read(1); }), code::device_error);
  h.files.arm(2, ENOSPC);  // the size, then the write
  EXPECT_EQ(failure_code([&] { f.write(2, Record::blank()); }), code::disk_full);
  // Disarms the fault; the count is still 1 because the failed write added nothing.
  h.files.arm(0, 0);
  EXPECT_EQ(f.count(), 1);
}

TEST(RecordFile, AnAppendCutShortLeavesNoHalfRecord) {
  HeadlessConsole h;
  h.write_file("qkbook.dat", record_bytes("one"));
  RecordFile f(h.files, "qkbook.dat");
  struct HalfWrite : test::FaultyFiles {
    ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) override {
      // Really puts the first 472 of the 945 bytes into the file before failing, so there is a
      // half record to be removed.
      posix_files().pwrite(fd, buf, n / 2, at);
      // Set after the real write, which may change errno itself.
      errno = EFBIG;
      return -1;
    }
  } half;
  RecordFile g(half, "qkbook.dat");
  EXPECT_EQ(failure_code([&] { g.write(2, Record::blank()); }), code::disk_full);
  // Back to the one old record: the bytes that did arrive were taken off again.
  EXPECT_EQ(h.read_file("qkbook.dat"), record_bytes("one"));
}

TEST(TemplateIndex, ReadBothWays) {
  struct Case {
    const char* content;
    int whole;      // recview's reading
    double single;  // recadd's and recsort's
    int selects_for_view, selects_for_add;  // 0: no entry (template 13's file and the warning)
  };
  // Templates 1 to 13 can be selected. The two readings part at 2.5, which is cut to 2 and selects
  // template 2 for viewing but stays 2.5 and selects none for adding, and at 99999, which reads as
  // 0 when whole but keeps its value as a single.
  const Case cases[] = {
      {"3\r\n", 3, 3.0, 3, 3},       {" 3 ", 3, 3.0, 3, 3},        {"3.0\n", 3, 3.0, 3, 3},
      {"13\n", 13, 13.0, 13, 13},    {"0\n", 0, 0.0, 0, 0},        {"14\n", 14, 14.0, 0, 0},
      {"-3\n", -3, -3.0, 0, 0},      {"2.5\n", 2, 2.5, 2, 0},      {"99999\n", 0, 99999.0, 0, 0},
      {"books\n", 0, 0.0, 0, 0},     {"7 and more", 7, 7.0, 7, 7}, {"\n  12\n", 12, 12.0, 12, 12},
  };
  for (const Case& c : cases) {
    HeadlessConsole h;
    h.write_file("template.idx", c.content);
    EXPECT_EQ(read_template_number_whole(h.files), c.whole) << c.content;
    EXPECT_EQ(read_template_number_single(h.files), static_cast<float>(c.single)) << c.content;
    EXPECT_EQ(template_of(read_template_number_whole(h.files)).value_or(0), c.selects_for_view) << c.content;
    EXPECT_EQ(template_of(read_template_number_single(h.files)).value_or(0), c.selects_for_add) << c.content;
  }
}

TEST(TemplateIndex, MissingIsFileNotFoundAndEmptyIsAReadPastTheEnd) {
  HeadlessConsole h;
  EXPECT_EQ(failure_code([&] { read_template_number_whole(h.files); }), code::file_not_found);
  // Blanks and a line end hold no number, so the reading runs into the end of the file; "books" in
  // the table above does hold text and reads as 0.
  h.write_file("template.idx", "  \r\n");
  EXPECT_EQ(failure_code([&] { read_template_number_single(h.files); }), code::input_past_end);
  EXPECT_EQ(error_message(code::input_past_end, TrapStyle::standard), "             ERROR HAS OCCURED                ");
}
