// Where a new record goes, for every kind of counter file, as seen on disk.
#include <gtest/gtest.h>

#include <optional>

#include "storage/counter_check.hpp"
#include "recadd_fixture.hpp"

using namespace rec;
using namespace rec::test;

namespace {

// A record is saved, the program stops with a message and no menu, or the error box appears and
// the menu starts after it.
enum class Outcome { saved, beyond_end, error_box };

struct CounterCase {
  const char* name;
  std::optional<std::string> counter;  // absent: no counter file
  std::optional<int> records;          // absent: no record file
  // Bytes after the last whole record, as an interrupted write might leave them.
  int trailing_bytes;
  Outcome outcome;
  // Counted from 1; 0 in the rows that save nothing.
  long saved_at;             // for saved
  std::string box_message;   // for error_box
};

// The counter is only compared with the number of whole records. At or below it, the record goes
// to count + 1: 3, 6.5 or -1 with 7 records all give 8. Above it, even by a fraction as with 7.5,
// nothing is saved. A missing record file counts as 0 records, so a counter of 1 is already beyond
// the end.
const CounterCase kCases[] = {
    {"fresh template", "0", std::nullopt, 0, Outcome::saved, 1, ""},
    {"empty record file", " 0 \r\n", 0, 0, Outcome::saved, 1, ""},
    {"counter equals count", "7", 7, 0, Outcome::saved, 8, ""},
    {"counter as written", " 7 \r\n", 7, 0, Outcome::saved, 8, ""},
    {"counter 7.0", "7.0", 7, 0, Outcome::saved, 8, ""},
    {"trailing piece overwritten", "7", 7, 85, Outcome::saved, 8, ""},
    {"counter behind count appends", "3", 7, 0, Outcome::saved, 8, ""},
    {"counter 0 with records appends", "0", 7, 0, Outcome::saved, 8, ""},
    {"negative counter appends", "-1", 7, 0, Outcome::saved, 8, ""},
    {"negative counter, no records", "-5", std::nullopt, 0, Outcome::saved, 1, ""},
    {"fraction below count appends", "6.5", 7, 0, Outcome::saved, 8, ""},
    {"counter 8 beyond end", "8", 7, 0, Outcome::beyond_end, 0, ""},
    {"counter 9 beyond end", "9", 7, 0, Outcome::beyond_end, 0, ""},
    {"fraction beyond end", "7.5", 7, 0, Outcome::beyond_end, 0, ""},
    {"counter 1 without record file", "1", std::nullopt, 0, Outcome::beyond_end, 0, ""},
    {"very large counter", "99999999999", 7, 0, Outcome::beyond_end, 0, ""},
    {"huge exponent", "1e999", 7, 0, Outcome::beyond_end, 0, ""},
    {"counter file missing", std::nullopt, 7, 0, Outcome::error_box, 0, kFileNotFound},
    {"counter file empty", "", 7, 0, Outcome::error_box, 0, kErrorHasOccured},
    {"counter file blank lines", "  \r\n\r\n", 7, 0, Outcome::error_box, 0, kErrorHasOccured},
    {"counter file holding text", "seven", 7, 0, Outcome::error_box, 0, kErrorHasOccured},
};

}  // namespace

TEST(RecaddCounter, EveryCounterFileCase) {
  for (const CounterCase& c : kCases) {
    SCOPED_TRACE(c.name);
    RecaddRun run;
    // This 7 selects the QKvend files; it is not a record count and stays the same in every case.
    run.h.write_file("template.idx", "7\r\n");
    std::string before;
    // Tests presence, not value: 0 records still creates an empty file, while nullopt creates
    // none.
    if (c.records) {
      before = entries(*c.records) + std::string(static_cast<size_t>(c.trailing_bytes), 'x');
      run.h.write_file("QKvend.dat", before);
    }
    // An empty string writes an empty counter file, which gives a different message from a missing
    // one.
    if (c.counter) run.h.write_file("QKvend.idx", *c.counter);

    switch (c.outcome) {
      case Outcome::saved:
        // The first answer saves the record, the second declines another.
        run.fill("New one").keys("y").keys("n").run();
        ASSERT_TRUE(run.ending.has_value());
        EXPECT_EQ(run.h.handover.master_starts, 1);
        // The cut at saved_at - 1 records drops the 85 trailing bytes from the expected content,
        // so the new record must start where they did. For record 1 the kept part is empty.
        EXPECT_EQ(run.h.read_file("QKvend.dat"),
                  before.substr(0, static_cast<size_t>(c.saved_at - 1) * kRecordSize) + record_bytes("New one"));
        // Whatever form the old counter had, such as 7.0 or -1, it is rewritten in the program's
        // own form.
        EXPECT_EQ(run.h.read_file("QKvend.idx"), counter_line(c.saved_at));
        break;
      case Outcome::beyond_end:
        // No keys are scripted. Had the program asked for one, the run would have ended without an
        // ending, so the next check also proves that it stops before any input.
        run.run();
        ASSERT_TRUE(run.ending.has_value());
        EXPECT_FALSE(run.ending->start_master);
        EXPECT_EQ(run.ending->status, 1);
        EXPECT_NE(run.ending->message.find("QKvend.idx"), std::string::npos) << run.ending->message;
        // The text ends at "record" so that it matches both the singular and the plural.
        EXPECT_NE(run.ending->message.find("QKvend.dat has " + std::to_string(c.records.value_or(0)) + " record"),
                  std::string::npos)
            << run.ending->message;
        EXPECT_EQ(run.h.handover.master_starts, 0);
        // All 25 rows are blank: the message travels in the ending and is not drawn on the screen.
        for (int r = 1; r <= 25; ++r) EXPECT_TRUE(run.h.shows(r, 1, std::string(80, ' '), 0, 7)) << "row " << r;
        EXPECT_EQ(run.h.read_file("QKvend.dat"), before);
        // Every row with this outcome has a counter, so the optional can be read without a check.
        EXPECT_EQ(run.h.read_file("QKvend.idx"), *c.counter);
        break;
      case Outcome::error_box:
        // One key for the error box; the form is never filled in.
        run.keys("x").run();
        ASSERT_TRUE(run.ending.has_value());
        EXPECT_TRUE(run.error_box_says(c.box_message)) << run.h.row(19);
        EXPECT_EQ(run.h.handover.master_starts, 1);
        EXPECT_EQ(run.h.read_file("QKvend.dat"), before);
        EXPECT_EQ(run.h.exists("QKvend.idx"), c.counter.has_value());  // never created
        break;
    }
  }
}

TEST(RecaddCounter, BeyondTheEndNamesTheFileItsValueAndTheCount) {
  // A whole value is printed without decimals and a fraction with them, and the noun follows the
  // count: 7 records, 1 record.
  EXPECT_EQ(beyond_end_message("QKvend.idx", 9.0f, 7, "QKvend.dat"),
            "QKvend.idx holds 9, but QKvend.dat has 7 records; no record was added");
  EXPECT_EQ(beyond_end_message("QKnone.idx", 2.5f, 1, "QKnone.dat"),
            "QKnone.idx holds 2.5, but QKnone.dat has 1 record; no record was added");
}

TEST(RecaddCounter, TheCounterFileIsFoundWhateverItsCapitals) {
  RecaddRun run;
  run.setup("2", "qkbook.dat", entries(2), "qkbook.idx", "2\r\n");
  run.fill("Third").keys("yn").run();
  EXPECT_EQ(run.h.read_file("qkbook.dat"), entries(2) + record_bytes("Third"));
  EXPECT_EQ(run.h.read_file("qkbook.idx"), " 3 \r\n");
  // On a file system that tells capitals apart, a save under another spelling would leave a second
  // pair of files beside the lower-case ones.
  EXPECT_FALSE(run.h.exists("QKBook.idx"));
  EXPECT_FALSE(run.h.exists("QKbook.dat"));
}
