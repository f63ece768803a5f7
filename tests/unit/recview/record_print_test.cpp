// Printing the shown record: the question, the notice, the 26 lines.
#include <gtest/gtest.h>

#include <string>

#include "record/error.hpp"
#include "headless_console.hpp"
#include "record/record.hpp"
#include "recview.hpp"

using namespace rec;
using rec::test::HeadlessConsole;
using rec::test::record_bytes;

namespace {

// recview on a Books file, record `row` of the first page opened and "P" pressed.
void start_printing(HeadlessConsole& h, const std::string& file, int row) {
  // Leaves the question open: the caller adds the answer and runs the view. The row may lie beyond
  // the file's records, which the past-the-end test uses.
  h.write_file("template.idx", "2\n");
  h.write_file("qkbook.dat", file);
  for (int i = 1; i < row; ++i) h.press_extended(scan::down);
  h.press(Key::plain(key::enter)).type("P");
}

// Two empty lines, the keyword line and one line for each field, so 23 fields make the 26 lines.
// Nothing is padded here: callers pass the keyword at its full 25 characters and each field at 40.
std::string printout(const std::string& keyword, const std::vector<std::string>& fields) {
  std::string out = "\r\n\r\nKEYWORD: " + keyword + "\r\n";
  for (const auto& f : fields) out += f + "\r\n";
  return out;
}

TEST(RecordPrint, OkPrintsTheTwentySixLines) {
  HeadlessConsole h;
  start_printing(h, record_bytes("One") + record_bytes("Two", {"alpha", "", "gamma"}), 2);
  h.press(Key::plain(key::enter));  // OK is the default button
  run_recview(h.console);
  // Fields that are empty or were never given still print, as lines of 40 blanks.
  std::vector<std::string> fields(23, std::string(40, ' '));
  fields[0] = "alpha" + std::string(35, ' ');
  fields[2] = "gamma" + std::string(35, ' ');
  EXPECT_EQ(h.printer.bytes, printout("Two" + std::string(22, ' '), fields));
  EXPECT_EQ(h.printer.lines, 26);
  EXPECT_TRUE(h.printer.opened);
  EXPECT_TRUE(h.printer.closed);
  EXPECT_EQ(h.handover.master_starts, 1);
  // Cleared to black, the notice left on screen for the menu.
  EXPECT_TRUE(h.shows(5, 15, repeat(218, 1) + repeat(196, 8) + repeat(191, 1), 1, 2));
  EXPECT_TRUE(h.shows(6, 15, repeat(179, 1) + "PRINTING" + repeat(179, 1), 1, 2));
  EXPECT_TRUE(h.shows(7, 15, repeat(192, 1) + repeat(196, 8) + repeat(217, 1), 1, 2));
  EXPECT_TRUE(h.shows(1, 1, std::string(80, ' '), 7, 0));
  // The notice is 10 columns wide from column 15, so the black must begin again at column 25 and
  // run for 56 columns to the edge.
  EXPECT_TRUE(h.shows(6, 25, std::string(56, ' '), 7, 0));
  EXPECT_TRUE(h.shows(25, 1, std::string(80, ' '), 7, 0));
}

TEST(RecordPrint, AnythingButOkPrintsNothing) {
  // Cancel chosen by Esc, by its access key, and by moving to it.
  const std::vector<std::vector<Key>> answers = {
      {Key::plain(key::esc)}, {Key::plain('c')}, {Key::extended(scan::right), Key::plain(key::enter)}};
  // Each answer still ends the view and starts the menu, so run_recview returns normally, just as
  // after printing.
  for (const auto& keys : answers) {
    HeadlessConsole h;
    start_printing(h, record_bytes("One"), 1);
    for (const Key& k : keys) h.press(k);
    run_recview(h.console);
    EXPECT_FALSE(h.printer.opened);
    EXPECT_TRUE(h.printer.bytes.empty());
    EXPECT_EQ(h.handover.master_starts, 1);
    // Not cleared: the record view is still under the box.
    EXPECT_TRUE(h.shows(25, 64, "<E> EDIT", 1, 2));
  }
}

TEST(RecordPrint, RecordPastTheEndPrintsItsZeroBytes) {
  HeadlessConsole h;
  // Row 3 of a file with one record. The view opens all the same, and the record it prints is zero
  // bytes, not blanks.
  start_printing(h, record_bytes("One"), 3);
  h.press(Key::plain('o'));
  run_recview(h.console);
  EXPECT_EQ(h.printer.bytes, printout(std::string(25, '\0'), std::vector<std::string>(23, std::string(40, '\0'))));
}

TEST(RecordPrint, ControlBytesArePrintedAsTheyAre) {
  HeadlessConsole h;
  // The literal is split because "E" is a hex digit and would be read as part of the \x1b escape.
  // The five bytes are padded by 20 as a keyword and by 35 as a field.
  const std::string odd("\x1b" "E\x0c\x07\xff", 5);
  start_printing(h, record_bytes(odd, {odd}), 1);
  h.press(Key::plain(key::enter));
  run_recview(h.console);
  std::vector<std::string> fields(23, std::string(40, ' '));
  fields[0] = odd + std::string(35, ' ');
  EXPECT_EQ(h.printer.bytes, printout(odd + std::string(20, ' '), fields));
}

TEST(RecordPrint, InUtf8EachByteIsItsCodePageCharacter) {
  HeadlessConsole h;
  h.printer.charset_taken = PrinterCharset::utf8;
  const std::string accented("N\xa3\xa4" "ez Pe\xa4" "a", 10);  // "Nunez Pena" with its accents, in code page 437
  // The explicit length keeps the closing zero byte, which a plain C string would drop.
  const std::string odd("\x1b\x0c\x07\xff\0", 5);
  start_printing(h, record_bytes(accented, {odd}), 1);
  h.press(Key::plain(key::enter));
  run_recview(h.console);
  std::vector<std::string> fields(23, std::string(40, ' '));
  // Control bytes become the code page's pictures, so 0x1b prints as a left arrow, and the zero
  // byte becomes a blank. Padding goes by characters, not UTF-8 bytes: five characters and 35
  // blanks.
  fields[0] = "\u2190\u2640\u2022\u00A0 " + std::string(35, ' ');
  EXPECT_EQ(h.printer.bytes, printout("N\u00FA\u00F1ez Pe\u00F1a" + std::string(15, ' '), fields));
}

TEST(RecordPrint, PrinterFaultsReachTheErrorBoxAndLinesAreNotSentAgain) {
  struct Case {
    int code;
    const char* message;
  };
  const Case cases[] = {
      {code::out_of_paper, "               OUT OF PAPER                   "},
      {code::device_fault, "               DEVICE FAULT                   "},
      {code::device_error, "               DEVICE ERROR                   "},
      {code::device_timeout, "             ERROR HAS OCCURED                "},
  };
  for (const auto& c : cases) {
    HeadlessConsole h;
    start_printing(h, record_bytes("One", {"f1", "f2"}), 1);
    h.press(Key::plain(key::enter)).press(Key::plain(' '));  // OK, then the error box's key
    h.printer.fail_on_line = 5;
    h.printer.fail_code = c.code;
    run_recview(h.console);
    EXPECT_TRUE(h.shows(19, 19, c.message, 10, 6)) << c.code;
    EXPECT_EQ(h.printer.bytes, "\r\n\r\nKEYWORD: One" + std::string(22, ' ') + "\r\nf1" + std::string(38, ' ') + "\r\n");
    // Four lines arrived and the failed fifth is counted once. Trying it again, or going on to the
    // next field, would raise the count.
    EXPECT_EQ(h.printer.lines, 5);
    EXPECT_EQ(h.handover.master_starts, 1);
    EXPECT_TRUE(h.shows(6, 15, repeat(179, 1) + "PRINTING" + repeat(179, 1), 1, 2));  // the box drawn over the notice
  }
}

}  // namespace
