/*
 * Runs imports of CSV, JSON and vCard text against record files in a scratch directory and
 * compares the resulting bytes, counter, status and messages. The fixture lays down a record file
 * of two records and a counter that says 2. A test then feeds in text and checks either the old
 * bytes with the new records behind them, or that both files are as they were. Faults armed in
 * `h.files` stop a chosen file call. In the refusals here, status 1 goes with input that cannot be
 * accepted and status 2 with files that cannot be read or written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "record/catalogue.hpp"
#include "rectool/formats/import_input.hpp"
#include "rectool/commands/importer.hpp"
#include "rectool_fixture.hpp"
#include "storage/scratch_file.hpp"

using namespace rec;
using namespace rec::tool;
using namespace rec::tool::test;
using rec::test::FileCall;
using rec::test::record_bytes;

namespace {

// Appended records are expected behind exactly these bytes, so a changed or shifted old record
// shows up in the comparison as well as a wrong new one.
const std::string kOld = record_bytes("old one", {"kept"}) + record_bytes("old two");

// Gives each test a fresh pair of record file and counter that agree on 2 records. Tests that
// import more than once with success must write both files again before the next import, since the
// second would otherwise start from 3 or more.
class RectoolImport : public ToolDir {
 protected:
  void SetUp() override {
    // The spelling differs from `QKbook.dat`, the name an import gives a record file it creates
    // itself. The tests therefore also depend on an existing file being found under another case.
    h.write_file("qkbook.dat", kOld);
    h.write_file("QKBook.idx", counter_line(2));
  }
  // Compares whole contents, so an append that was later undone badly would also fail. The scratch
  // name is checked because new contents go to a second file first, and a refused or broken import
  // must not leave that one behind.
  void expect_untouched() {
    EXPECT_EQ(h.read_file("qkbook.dat"), kOld);
    EXPECT_EQ(h.read_file("QKBook.idx"), counter_line(2));
    EXPECT_FALSE(h.exists(scratch_name("qkbook.dat")));
  }
  // The counter file is one line: a blank, the number, a blank, CR and LF. For 2 that is " 2 " and
  // the line end, and the tests compare it byte for byte.
  static std::string counter_line(long n) { return " " + std::to_string(n) + " \r\n"; }
};

TEST_F(RectoolImport, AppendsBehindTheOldRecordsAndSetsTheCounter) {
  // The title is passed with its CSV quotes because it holds a comma; the record must hold it
  // without them. The two blank cells put "Card" into the third field.
  const Outcome o = import_text("new.csv", books_header() + "\r\n" + csv_row("Dune", {"Herbert"}) + "\r\n" +
                                               csv_row("\"Ender's, Game\"", {"", "", "Card"}) + "\r\n");
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(o.out, "appended 2 records to qkbook.dat, which now holds 4; QKBook.idx set to 4\n");
  // The existing spelling of the file is kept; nothing else appears.
  EXPECT_EQ(h.read_file("qkbook.dat"),
            kOld + record_bytes("Dune", {"Herbert"}) + record_bytes("Ender's, Game", {"", "", "Card"}));
  // 2 old records and 2 new ones give 4, the same total the message reports.
  EXPECT_EQ(h.read_file("QKBook.idx"), counter_line(4));
  EXPECT_FALSE(h.exists("QKbook.dat.new"));
}

TEST_F(RectoolImport, CreatesTheRecordFileAndLeavesAMissingCounterAlone) {
  // With both files gone, the import has no spelling to keep and no counter to update. It creates
  // the first and does not invent the second.
  std::filesystem::remove(h.dir() / "qkbook.dat");
  std::filesystem::remove(h.dir() / "QKBook.idx");
  std::string fields = "\"a\"";
  // The loop runs from 1 because the first field is already there: 1 + 22 gives the 23 fields a
  // JSON record must hold when they are given by place.
  for (int i = 1; i < 23; ++i) fields += ",\"\"";
  const Outcome o = import_text("new.json", "[{\"keyword\": \"K\", \"fields\": [" + fields + "]}]");
  ASSERT_FALSE(o.failed()) << o.error;
  // Named as the entry program names it.
  EXPECT_EQ(h.read_file("QKbook.dat"), record_bytes("K", {"a"}));
  EXPECT_FALSE(h.exists("QKBook.idx"));
}

TEST_F(RectoolImport, NothingToAppendChangesNothing) {
  // Four texts without a record: no bytes, a byte order mark alone, a header alone, and blank
  // lines alone. The last shows that blank lines before the header are not taken for a wrong
  // header.
  for (const std::string& text : std::vector<std::string>{"", "\xEF\xBB\xBF", books_header() + "\r\n", "\n\n"}) {
    const Outcome o = import_text("empty.csv", text);
    EXPECT_FALSE(o.failed()) << o.error;
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "appended 0 records; nothing was changed\n");
    expect_untouched();
  }
  // For JSON, blank text counts as no records just like an empty array; it is not reported as
  // malformed.
  for (const std::string text : {"", "  \n", "[]"}) {
    const Outcome o = import_text("empty.json", text);
    EXPECT_FALSE(o.failed()) << o.error;
    expect_untouched();
  }
}

TEST_F(RectoolImport, LineEndsAndAByteOrderMarkAreAllAccepted) {
  // The three rows end in LF, in CR LF and at the end of the text, so a last row without a line
  // end must still be appended. The mark in front of the header must be dropped first, or the
  // first column name would not match.
  const std::string body = csv_row("a") + "\n" + csv_row("b") + "\r\n" + csv_row("c");
  const Outcome o = import_text("in.csv", "\xEF\xBB\xBF" + books_header() + "\r\n" + body);
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(h.read_file("qkbook.dat"), kOld + record_bytes("a") + record_bytes("b") + record_bytes("c"));
}

TEST_F(RectoolImport, AQuotedFieldHoldsCommaAndQuoteAndItsLinesGoIntoTheBlankFieldsBeneath) {
  // The cell is written as CSV spells it: outer quotes, and a doubled quote for each one inside.
  // It is read back as x, "y" with the comma kept.
  Outcome o = import_text("in.csv", books_header() + "\n" + csv_row("k", {"\"x, \"\"y\"\"\""}) + "\n");
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(h.read_file("qkbook.dat").substr(kOld.size()), record_bytes("k", {"x, \"y\""}));

  // The import above succeeded, so the starting state is put back; the comparison below skips
  // exactly the length of `kOld` and expects nothing else in front of the new records.
  h.write_file("qkbook.dat", kOld);
  h.write_file("QKBook.idx", counter_line(2));
  // The quoted line end keeps the row whole: the next row is still read as
  // one. Author's second line takes the blank-label field 2.
  o = import_text("in.csv", books_header() + "\n" + csv_row("k", {"\"a,\"\"b\"\"\r\nc\n\""}) + "\n" + csv_row("j") + "\n");
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(h.read_file("qkbook.dat").substr(kOld.size()), record_bytes("k", {"a,\"b\"", "c"}) + record_bytes("j"));

  // No room: more lines than blank fields, a blank field already taken, a keyword.
  const struct {
    std::string row, error;
  } refused[] = {
      {csv_row("k", {"\"a\nb\nc\""}), "in.csv:2: field 1 (Author:): a cell of 3 lines, but it and the empty blank-label fields beneath it hold 2"},
      {csv_row("k", {"\"a\nb\"", "taken"}), "in.csv:2: field 1 (Author:): a cell of 2 lines, but the field has no empty blank-label field beneath it"},
      {csv_row("\"k\nk\""), "in.csv:2: keyword: a cell of 2 lines, but the field has no empty blank-label field beneath it"},
  };
  // Messages are compared whole, as the advice differs with the case. Three lines do not fit the
  // two places of fields 1 and 2; with field 2 taken there is no place beneath at all, and a
  // keyword has none to begin with. The line end that closes a cell, as in the accepted case
  // above, does not count as a further line.
  for (const auto& c : refused) {
    h.write_file("qkbook.dat", kOld);
    h.write_file("QKBook.idx", counter_line(2));
    EXPECT_EQ(import_text("in.csv", books_header() + "\n" + c.row + "\n").error, c.error);
    expect_untouched();
  }
}

// Every refusal names the file, the line (and column in JSON) and the field,
// and writes nothing at all, not even the good records before the bad one.
TEST_F(RectoolImport, BadRecordsAreRefusedWithTheirPlaceAndNothingIsWritten) {
  const std::string header = books_header() + "\r\n";
  const std::string good = csv_row("fine") + "\r\n";
  const std::string fields23 = [] {
    std::string s = "\"\"";
    for (int i = 1; i < 23; ++i) s += ",\"\"";
    return s;
  }();
  // A record in the compact form export writes: no blanks, and its keys in the order record,
  // keyword, fields. Placed first in an array it leads the reader down its quick path, so that a
  // fault in the next record must still be told with the right line and column.
  const std::string exported = "{\"record\":1,\"keyword\":\"k\",\"fields\":[" + fields23 + "]}";
  // The ending of `name` selects how `text` is read, and `message` is the complete text expected,
  // place included. Lengths count characters, not bytes: two accented letters and 39 x are 41
  // characters but 43 bytes. JSON columns count from 1 and point at the offending value: behind
  // one blank, `{"keyword": ` fills columns 2 to 13, so a keyword that is too long is reported at
  // column 14.
  struct Case {
    std::string name, text, message;
  } cases[] = {
      {"in.csv", header + good + csv_row(std::string(26, 'k')) + "\r\n",
       "in.csv:3: keyword: 26 characters, but it holds at most 25"},
      {"in.csv", header + good + csv_row("k", {"", "", std::string(41, 'f')}) + "\r\n",
       "in.csv:3: field 3 (Title:): 41 characters, but it holds at most 40"},
      {"in.csv", header + csv_row(std::string(25, 'k'), {std::string(40, 'f')}) + "\r\n" + csv_row("k", {"\u20AC"}),
       "in.csv:3: field 1 (Author:): character 1, '\u20AC' (U+20AC), has no code page 437 form"},
      {"in.csv", header + good + "1,k" + std::string(24, ',') + "\r\n",
       "in.csv:3: 26 columns, but a row holds 25: record, keyword and 23 fields"},
      {"in.csv", "keyword,record\r\n" + good,
       "in.csv:1: the first row must be the header: record, keyword and the 23 field names (as export writes it)"},
      {"in.csv", "record;keyword;Author:\r\n1;k;a\r\n",
       "in.csv:1: the first row must be the header: record, keyword and the 23 field names (as export writes it); this "
       "one is separated by semicolons, as a spreadsheet writes CSV where the comma is the decimal mark: save it with "
       "commas"},
      {"in.csv", header + good + "1,k,M\xFCller\r\n",
       "in.csv:3: field 1 (Author:): character 2 is not valid UTF-8; the file is probably in a spreadsheet's own "
       "character set (Windows-1252 or Latin-1): save it as CSV UTF-8"},
      {"in.json", "[\n {\"keyword\": \"" + std::string(26, 'k') + "\", \"fields\": [" + fields23 + "]}\n]",
       "in.json:2:14: keyword: 26 characters, but it holds at most 25"},
      {"in.json", "[{\"keyword\": \"k\",\n  \"fields\": [\"\", \"\u00E9\u00E9" + std::string(39, 'x') + "\"" + fields23.substr(5) + "]}]",
       "in.json:2:18: field 2: 41 characters, but it holds at most 40"},
      {"in.json", "[{\"keyword\": \"k\", \"fields\": [\"\"]}]", "in.json:1:29: 1 fields, but a record holds 23"},
      {"in.json", "[{\"keyword\": \"k\", \"fields\": [" + fields23 + ",\"\"]}]",
       "in.json:1:99: more than 23 fields; a record holds 23"},
      {"in.json", "[{\"keyword\": \"k\", \"feilds\": []}]",
       "in.json:1:19: unknown key \"feilds\"; a record has \"record\", \"keyword\" and \"fields\""},
      {"in.json", "[{\"record\": 1, \"fields\": [" + fields23 + "]}]", "in.json:1:2: the record has no \"keyword\""},
      {"in.json", "[{\"keyword\": 5}]", "in.json:1:14: keyword: a number where a string should be"},
      {"in.json", "{\"keyword\": \"k\"}", "in.json:1:1: an object where the array of records should begin"},
      {"in.json", "[{\"keyword\": \"k\",\n \"fields\": [tru]}]",
       "in.json:2:16: malformed JSON: syntax error while parsing value - invalid literal; last read: '\"fields\": [tru]'"},
      {"in.json", "[{\"keyword\": \"k\"", "in.json:1:16: malformed JSON: syntax error while parsing object - unexpected end of input; expected '}'"},
      // Behind records of the shape export writes, read without the library.
      {"in.json", "[" + exported + ",\n{\"record\":01,\"keyword\":\"k\",\"fields\":[" + fields23 + "]}]",
       "in.json:2:13: malformed JSON: syntax error while parsing object - unexpected number literal; expected '}'"},
      {"in.json", "[" + exported + ",\n {\"keyword\":\"k\",\"fields\":[\"\\u00e9" + std::string(40, 'x') + "\"" + fields23.substr(2) + "]}]",
       "in.json:2:27: field 1 (Author:): 41 characters, but it holds at most 40"},
      {"in.json", "[" + exported + "]\nx",
       "in.json:2:1: malformed JSON: syntax error while parsing value - invalid literal; last read: '\"\"]}]<U+000A>x'; "
       "expected end of input"},
  };
  // The files are not written again between turns. That works only because no case changes them,
  // which the check at the end of each turn confirms before the next begins.
  for (const auto& c : cases) {
    const Outcome o = import_text(c.name, c.text);
    EXPECT_EQ(o.status, 1) << c.message;
    EXPECT_EQ(o.error, c.message);
    expect_untouched();
  }
}

// The other side of the limits refused above: 25 characters of keyword and 40 of field go in, 26
// and 41 do not.
TEST_F(RectoolImport, ExactlyFullSlotsAreAccepted) {
  const Outcome o = import_text("in.csv", books_header() + "\n" + csv_row(std::string(25, 'k'), {std::string(40, 'f')}));
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(h.read_file("qkbook.dat").substr(kOld.size()), record_bytes(std::string(25, 'k'), {std::string(40, 'f')}));
}

TEST_F(RectoolImport, ARecordFileEndingInATrailingPieceIsNotAppendedTo) {
  // Whole records are 945 bytes, so anything put behind these 7 would start off the record
  // boundaries and be read shifted. The import leaves the piece where it is and reports its
  // length.
  h.write_file("qkbook.dat", kOld + "partial");
  const Outcome o = import_text("in.csv", books_header() + "\n" + csv_row("k"));
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.error.find("qkbook.dat ends in a trailing piece of 7 bytes"), std::string::npos) << o.error;
  EXPECT_EQ(h.read_file("qkbook.dat"), kOld + "partial");
}

// The counter is the one file left to compare here. It must still say 2, so it cannot be set
// before the record file has proved usable.
TEST_F(RectoolImport, ARecordFileThatIsADirectoryIsRefused) {
  std::filesystem::remove(h.dir() / "qkbook.dat");
  std::filesystem::create_directory(h.dir() / "qkbook.dat");
  const Outcome o = import_text("in.csv", books_header() + "\n" + csv_row("k"));
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.error, "qkbook.dat is a directory, not a file");
  EXPECT_EQ(h.read_file("QKBook.idx"), counter_line(2));
}

// A size limit or a full disk stops the write part-way: the temporary file
// goes, and the record file and the counter are as they were.
TEST_F(RectoolImport, AWriteCutShortLeavesBothFilesAsTheyWere) {
  const std::string text = books_header() + "\n" + csv_row("k") + "\n";
  // The first and the second write are made to fail in turn. With partial writes on, the second
  // turn has some bytes in the temporary file already, and these must go too.
  for (int nth : {1, 2}) {
    for (int err : {EFBIG, ENOSPC}) {
      h.files.arm_kind(FileCall::pwrite, nth, err);
      h.files.partial_writes = true;
      const Outcome o = import_text("in.csv", text);
      EXPECT_EQ(o.status, 2);
      // Makes sure the armed call was really reached; without it, a turn whose second write never
      // happened would not be testing what it claims.
      EXPECT_TRUE(h.files.failed) << nth;
      EXPECT_NE(o.error.find("cannot write qkbook.dat.new"), std::string::npos) << o.error;
      expect_untouched();
    }
  }
  // The later steps of the same replacement: bringing the temporary file to disk, and renaming it
  // over the record file. Until that first rename succeeds the old file is whole, so failing here
  // costs nothing.
  for (FileCall call : {FileCall::fsync, FileCall::rename}) {
    h.files.arm_kind(call, 1, EIO);
    const Outcome o = import_text("in.csv", text);
    EXPECT_EQ(o.status, 2);
    expect_untouched();
  }
  h.files.arm(0, 0);
}

// recview reaches no record past 32,767: an import that would put one there
// is refused whole; one that ends at 32,767 exactly goes through.
TEST_F(RectoolImport, NoRecordPastTheLargestRecordNumber) {
  const std::string two = books_header() + "\n" + csv_row("k") + "\n" + csv_row("j") + "\n";
  // 32,766 records of 945 bytes each. Two more would make 32,768, one past the limit, while one
  // more makes exactly 32,767.
  std::filesystem::resize_file(h.dir() / "qkbook.dat", 32766 * 945);  // blank records, sparse on disk
  Outcome o = import_text("in.csv", two);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.error, "2 records behind the 32766 of qkbook.dat would make 32768, more than the 32767 the programs "
                     "can reach; nothing was imported");
  EXPECT_EQ(std::filesystem::file_size(h.dir() / "qkbook.dat"), 32766u * 945);
  EXPECT_EQ(h.read_file("QKBook.idx"), counter_line(2));
  EXPECT_FALSE(h.exists(scratch_name("qkbook.dat")));

  o = import_text("in.csv", books_header() + "\n" + csv_row("k") + "\n");
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(std::filesystem::file_size(h.dir() / "qkbook.dat"), 32767u * 945);
  // The counter said 2 although the file held 32,766 records. The new value comes from the length
  // of the record file, not from adding to the old counter.
  EXPECT_EQ(h.read_file("QKBook.idx"), counter_line(32767));
}

// An input larger than any import that could succeed is refused once that
// much is read, or at once where the file's size tells; nothing is written.
TEST_F(RectoolImport, AnInputLargerThanAnyImportIsRefusedAfterReadingThatMuch) {
  const std::string text = books_header() + "\n" + csv_row("k") + "\n";
  h.write_file("in.csv", text);
  // The limit itself is still allowed: a text of exactly that many bytes is returned whole, and a
  // limit one byte lower fails with the overflow code.
  EXPECT_EQ(read_import_file(h.files, "in.csv", "in.csv", text.size()), text);
  EXPECT_EQ(rec::test::failure_code([&] { read_import_file(h.files, "in.csv", "in.csv", text.size() - 1); }),
            code::overflow);

  // Standard input, whose size nothing tells: a pipe holding more.
  int ends[2];
  // The text is short enough for the pipe to take it whole before anyone reads, so one thread can
  // write and then read. The write end is closed next, otherwise the reader could wait for more
  // instead of seeing the end.
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(ends[1]);
  // Standard input belongs to the whole test process, so a copy is kept and put back below. The
  // failure is caught on the way, which ensures the restoring lines are reached; tests running
  // later would otherwise read from the drained pipe.
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(ends[0], STDIN_FILENO);
  ::close(ends[0]);
  std::string message;
  try {
    read_import_file(h.files, "-", "standard input", 10);
  } catch (const Failure& f) {
    message = f.what();
  }
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(message, "standard input is larger than any import that can succeed (10 bytes at most, for 32767 "
                     "records); nothing was imported");

  // The real bound, on a file that says its size.
  h.write_file("huge.csv", "");
  // Extending the file sets its length without writing that many bytes, so the true limit can be
  // passed by one byte at little cost. The import is called directly on the file that already
  // exists.
  std::filesystem::resize_file(h.dir() / "huge.csv", kLargestImport + 1);
  const Outcome o = run([&](Streams s) { return run_import(h.files, 2, std::nullopt, "huge.csv", "huge.csv", s); });
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.error.find("huge.csv is larger than any import that can succeed"), std::string::npos) << o.error;
  expect_untouched();
}

TEST_F(RectoolImport, ACounterThatCannotBeSetIsReportedWithTheCountItShouldHold) {
  // Two renames take place, the record file's first and the counter's second. When the second
  // fails the records are already in place and are not taken back, so the message has to give the
  // number to set by hand: 2 + 1 = 3.
  h.files.arm_kind(FileCall::rename, 2, EIO);  // the record file's rename goes through
  const Outcome o = import_text("in.csv", books_header() + "\n" + csv_row("k"));
  h.files.arm(0, 0);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.error.find("1 record was appended to qkbook.dat, but QKBook.idx still holds the count from "
                         "before: set it to 3"),
            std::string::npos)
      << o.error;
  EXPECT_EQ(h.read_file("qkbook.dat"), kOld + record_bytes("k"));
  EXPECT_EQ(h.read_file("QKBook.idx"), counter_line(2));
}

}  // namespace

namespace {

// What an import read from the input: the records' bytes and the notices,
// or the message that refused it.
std::string read_through(ImportInput& input, DataFormat format, int t) {
  try {
    const ImportedRecords r = read_import(*find_template(t), format, input, "in");
    std::string all = std::to_string(r.count) + " records\n" + r.notices;
    // The pieces are joined before comparing: how the output is divided may depend on how the
    // input arrived, but the bytes in sequence may not.
    for (const std::string& piece : r.pieces) all += piece;
    return all;
  } catch (const Failure& f) {
    return f.what();
  }
}

}  // namespace

// The input is read a piece at a time: wherever the pieces end (inside a
// quoted cell, between CR and LF, in a folded line, in a JSON string), the
// records, their places and the faults are those of the text read whole.
TEST_F(RectoolImport, WhereThePiecesOfTheInputEndChangesNothing) {
  // The JSON fields use six-byte escapes and the 300 rows have quoted cells with doubled quotes,
  // so that piece ends fall inside these too, at varying places.
  std::string fields23 = "\"\"", many_rows = books_header() + "\r\n";
  for (int i = 1; i < 23; ++i) fields23 += ",\"\\u00e9\"";
  for (int i = 0; i < 300; ++i) {
    std::string keyword(1, 'k');  // "k" + to_string trips GCC 12's false -Wrestrict
    keyword += std::to_string(i);
    many_rows += csv_row(keyword, {"\"a,\"\"b\"", "x"}) + "\n";
  }
  // Holds the two ways a vCard value runs on: a folded line that begins with a blank, and a
  // quoted-printable line ending in "=". The =C3=A9 is one accented letter in two encoded bytes.
  // The final END line is left out so that the cases can close the card or leave it open.
  const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ann\r\n Smith\r\nNOTE;QUOTED-PRINTABLE:one=\r\n two=C3=A9\r\n";
  struct Case {
    DataFormat format;
    int t;
    std::string text;
  } cases[] = {
      {DataFormat::csv, 2, "\xEF\xBB\xBF" + books_header() + "\r\n\r\n" + csv_row("a\"\"b") + "\r" + csv_row("c") + "\n"},
      {DataFormat::csv, 2, many_rows},
      {DataFormat::csv, 2, many_rows + "1,\"k\r\nnever closed"},
      {DataFormat::csv, 2, books_header() + "\r\n1,\"k\"x"},
      {DataFormat::json, 2, "\xEF\xBB\xBF  \n[ {\"record\": 7, \"keyword\": \"\\\"k\\\"\",\n \"fields\": [" + fields23 + "]},\r\n{\"keyword\":\"\u00e9\",\"fields\":[" + fields23 + "]} ]\n"},
      {DataFormat::json, 2, "[{\"keyword\": \"k\",\n \"fields\": [tru]}]"},
      {DataFormat::json, 2, "[{\"keyword\": \"k\""},
      {DataFormat::json, 2, "[{\"keyword\": \"k\", \"fields\": [" + fields23 + "]}\n  \n"},
      {DataFormat::json, 2, "[\n {\"keyword\": \"" + std::string(26, 'k') + "\", \"fields\": [" + fields23 + "]}\n]"},
      {DataFormat::json, 2, "   \r\n "},
      {DataFormat::vcard, 1, card + "END:VCARD\r" + card + "END:VCARD"},
      {DataFormat::vcard, 1, card},
  };
  for (const Case& c : cases) {
    // The text handed over in memory gives the reference result. It is worked out by the same
    // reader, so this test proves agreement between piece sizes, while correct contents are proved
    // by the other tests.
    ImportInput whole(c.text);
    const std::string expected = read_through(whole, c.format, c.t);
    h.write_file("in", c.text);
    // Pieces of 1 byte put a boundary after each byte of the text; the other sizes leave some
    // pairs together and part others, such as CR and LF or the bytes of one character.
    for (const size_t piece : std::initializer_list<size_t>{1, 2, 3, 7, 64}) {
      ImportInput input(h.files, "in", "in", kLargestImport, piece);
      EXPECT_EQ(read_through(input, c.format, c.t), expected) << "pieces of " << piece << " bytes: " << c.text;
    }
  }
}

// Behind records of the shape export writes, one of another shape: the
// library reads the file again from the start, and each record comes once.
TEST_F(RectoolImport, ARecordOfAnotherShapeBehindExportedOnesIsReadToo) {
  std::string fields = "\"x\"";
  for (int i = 1; i < 23; ++i) fields += ",\"\"";
  // The second record has its fields before its keyword, which is valid JSON but not the order
  // export writes. The first one says it is record 1, yet it is appended third: the number in the
  // input does not choose the place.
  const Outcome o = import_text("in.json", "[{\"record\":1,\"keyword\":\"a\",\"fields\":[" + fields +
                                               "]},\n{\"fields\":[" + fields + "], \"keyword\":\"b\"}]");
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(h.read_file("qkbook.dat"), kOld + record_bytes("a", {"x"}) + record_bytes("b", {"x"}));
}

namespace {

TEST_F(RectoolImport, ReplacedCharactersTakeTheirNearestPlainFormEachTold) {
  const std::string text = books_header() + "\r\n" + csv_row("\u00CEle", {"Caf\u00e9 \u2014 5\u20AC", "\u4E2D\u6587"}) + "\r\n" +
                           csv_row("k", {"", "", std::string(38, 'x') + "\u20AC"}) + "\r\n";
  // Refused whole unless asked.
  EXPECT_EQ(import_text("in.csv", text).error, "in.csv:2: keyword: character 1, '\u00CE' (U+00CE), has no code page 437 form");
  expect_untouched();
  h.write_file("in.csv", text);
  const Outcome o = run([&](Streams s) { return run_import(h.files, 2, std::nullopt, {{"in.csv", "in.csv"}}, s, false, Unmappable::replace); });
  ASSERT_FALSE(o.failed()) << o.error;
  // \u00e9 has a form and stays; the rest is spelled in ASCII.
  EXPECT_EQ(h.read_file("qkbook.dat"), kOld + record_bytes("Ile", {"Caf\x82 - 5EUR", "zhong wen"}) +
                                           record_bytes("k", {"", "", std::string(38, 'x') + "EU"}));
  // Positions count the characters of the input, not of the result: the dash is character 6 and
  // the euro sign character 9, whatever was put in before them. Two neighbouring Chinese
  // characters are replaced, and told, as one.
  EXPECT_EQ(o.notices,
            "in.csv:2: keyword: character 1, '\u00CE', replaced by 'I'\n"
            "in.csv:2: field 1 (Author:): character 6, '\u2014', replaced by '-'\n"
            "in.csv:2: field 1 (Author:): character 9, '\u20AC', replaced by 'EUR'\n"
            "in.csv:2: field 2: character 1, '\u4E2D\u6587', replaced by 'zhong wen'\n"
            "in.csv:3: field 3 (Title:): character 39, '\u20AC', replaced by 'EUR'\n"
            "in.csv:3: field 3 (Title:): cut to 40 characters; 1 left out\n");
}

TEST_F(RectoolImport, JsonFieldsByNameInAnyOrderOrByPlaceAndTheFormatByTheFirstCharacters) {
  std::string positional = "\"p\"";
  for (int i = 1; i < 23; ++i) positional += ",\"\"";
  // Named: any order, a field left out is blank; by place, as before.
  h.write_file("named", " [{\"fields\": {\"Comments:\": \"c\", \"Author:\": \"a\", \"field 2\": \"b\"}, \"keyword\": \"n\"},\n"
                        "{\"keyword\": \"p\", \"fields\": [" + positional + "]}]");
  h.write_file("cards", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:v\r\nEND:VCARD\r\n");
  h.write_file("rows", books_header() + "\r\n" + csv_row("r") + "\r\n");
  std::filesystem::create_directory(h.dir() / "vdir");
  // Of the directory, the files ending in .vcf are read, in either case of letters, in the order
  // of their names: a.VCF comes first although it is written second. Hidden files and other
  // endings are passed over, which the text "not read" would reveal as a fault.
  h.write_file("vdir/b.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:vb\r\nEND:VCARD\r\n");
  h.write_file("vdir/a.VCF", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:va\r\nEND:VCARD\r\n");
  h.write_file("vdir/.hidden.vcf", "not read");
  h.write_file("vdir/notes.txt", "not read");
  // vCards need a template with a mapping: the address book.
  h.write_file("QKaddr.dat", "");
  Outcome o = run([&](Streams s) {
    return run_import(h.files, 1, std::nullopt, {{"cards", "cards"}, {"vdir", "vdir"}}, s);
  });
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(h.read_file("QKaddr.dat"), record_bytes("v") + record_bytes("va") + record_bytes("vb"));
  o = run([&](Streams s) { return run_import(h.files, 2, std::nullopt, {{"named", "named"}, {"rows", "rows"}}, s); });
  ASSERT_FALSE(o.failed()) << o.error;
  std::vector<std::string> named(23);
  // Indexes are one less than field numbers, so the comments caption belongs to field 20. The
  // other fields stay blank because the record did not name them.
  named[0] = "a", named[1] = "b", named[19] = "c";
  EXPECT_EQ(h.read_file("qkbook.dat"), kOld + record_bytes("n", named) + record_bytes("p", {"p"}) + record_bytes("r"));

  h.write_file("qkbook.dat", kOld);
  h.write_file("QKBook.idx", counter_line(2));
  const struct {
    std::string text, error;
  } refused[] = {
      {"[{\"keyword\": \"k\", \"fields\": {\"Autor:\": \"a\"}}]",
       "in.json:1:30: unknown field \"Autor:\"; the fields of template 2 are named as its CSV header names them"},
      {"[{\"keyword\": \"k\", \"fields\": {\"Author:\": \"a\", \"Author:\": \"b\"}}]",
       "in.json:1:46: field \"Author:\" appears twice in one record"},
      {"[{\"keyword\": \"k\", \"fields\": {\"Author:\": 1}}]",
       "in.json:1:41: field \"Author:\": a number where a string should be"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(import_text("in.json", c.text).error, c.error);
    expect_untouched();
  }
}

TEST_F(RectoolImport, SpreadsheetRowsWithTheirEmptyEndLeftOffAreBlankFilled) {
  // Bare CR ends the lines here. The rows stop after 4 and 2 of the 25 columns, and the absent
  // ones become blank fields; too many columns, in contrast, are refused.
  const Outcome o = import_text("in.csv", "\xEF\xBB\xBF" + books_header() + "\r1,k,too,few\r\"2\",\"j\"");
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(h.read_file("qkbook.dat"), kOld + record_bytes("k", {"too", "few"}) + record_bytes("j"));
}

}  // namespace

namespace {

TEST_F(RectoolImport, SeveralInputsTogetherAreBoundedByTheRecordsTheProgramsReach) {
  std::string half = books_header() + "\n";
  // "1,k" and 23 more commas make 24 commas, which is the full 25 columns. Each half holds 16,384
  // rows, so the two together come to 32,768, one more than the programs can reach.
  for (int n = 0; n < 16384; ++n) half += "1,k" + std::string(23, ',') + "\n";
  h.write_file("half.csv", half);
  // The same file is given twice under two names. Either input alone would fit behind the two old
  // records, so the limit has to be kept across inputs and not for each separately.
  const Outcome o = run([&](Streams s) {
    return run_import(h.files, 2, std::nullopt, {{"half.csv", "half.csv"}, {"half.csv", "again.csv"}}, s);
  });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.error, "the inputs hold more than the 32767 records the programs can reach; nothing was imported");
  expect_untouched();
}

}  // namespace
