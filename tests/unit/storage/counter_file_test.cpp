/*
 * Checks the counter file, one number kept as a line of text, by comparing the bytes write_counter
 * leaves with counter_line and with what read_counter returns. A new line is prepared in a file
 * with .new added to the name and then takes the old one's place, so the tests also look for
 * leftovers of that file.
 */
#include "storage/counter_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "record/error.hpp"
#include "headless_console.hpp"

using namespace rec;
using rec::test::HeadlessConsole;

TEST(CounterFile, TheLineIsBlankDigitsBlankCrLfAndReadsBack) {
  EXPECT_EQ(counter_line(5), std::string("\x20\x35\x20\x0d\x0a"));
  EXPECT_EQ(counter_line(12), std::string("\x20\x31\x32\x20\x0d\x0a"));
  HeadlessConsole h;
  // 16777216 is 2 to the 24th; up to there a float holds each whole number exactly, so the
  // comparison below needs no tolerance.
  for (long n : {0L, 1L, 12L, 16777216L}) {
    write_counter(h.files, "QKmaga.idx", n);
    EXPECT_EQ(h.read_file("QKmaga.idx"), counter_line(n));
    EXPECT_EQ(read_counter(h.files, "qkmaga.idx"), static_cast<float>(n));
  }
  h.write_file("QKmaga.idx", "2.5");
  EXPECT_EQ(read_counter(h.files, "QKmaga.idx"), 2.5f);
}

TEST(CounterFile, TheExistingFileKeepsItsOwnName) {
  HeadlessConsole h;
  h.write_file("qkbook.idx", " 41 \r\n");
  write_counter(h.files, "QKBook.idx", 42);
  EXPECT_EQ(h.read_file("qkbook.idx"), " 42 \r\n");
  EXPECT_FALSE(h.exists("QKBook.idx"));
  EXPECT_FALSE(h.exists("qkbook.idx.new"));
}

TEST(CounterFile, AStaleTemporaryFileIsWrittenOver) {
  HeadlessConsole h;
  h.write_file("QKvend.idx", " 7 \r\n");
  // The old text is longer than the new line, so writing over it without emptying it first would
  // leave a tail behind the 8.
  h.write_file("QKvend.idx.new", "left behind by a crash, longer than any line");
  write_counter(h.files, "QKvend.idx", 8);
  EXPECT_EQ(h.read_file("QKvend.idx"), " 8 \r\n");
  EXPECT_FALSE(h.exists("QKvend.idx.new"));
}

TEST(CounterFile, AFailureAtAnyCallLeavesTheOldLineOrTheNewOneNeverLess) {
  for (int err : {EIO, ENOSPC}) {
    bool reached_the_end = false;
    for (int n = 1; n <= 20 && !reached_the_end; ++n) {
      SCOPED_TRACE("call " + std::to_string(n) + ", errno " + std::to_string(err));
      HeadlessConsole h;
      h.write_file("QKvend.idx", " 7 \r\n");
      // Each round starts afresh and makes the next file call fail, until a round finishes before
      // its armed call comes up.
      h.files.arm(n, err);
      bool threw = false;
      try {
        write_counter(h.files, "QKvend.idx", 8);
      } catch (const Failure& f) {
        threw = true;
        EXPECT_EQ(f.code(), code_for_errno(err));
      }
      reached_the_end = !h.files.failed;
      // A failed look-up of the name, or of closing the directory after
      // its sync, costs nothing: the line is still replaced.
      if (!threw) {
        EXPECT_EQ(h.read_file("QKvend.idx"), " 8 \r\n");
      }
      const std::string now = h.read_file("QKvend.idx");
      EXPECT_TRUE(now == " 7 \r\n" || now == " 8 \r\n") << now;
      EXPECT_FALSE(h.exists("QKvend.idx.new"));
    }
    // Fails if 20 rounds were too few to get past the last file call.
    EXPECT_TRUE(reached_the_end);
  }
}
