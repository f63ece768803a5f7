/*
 * Exports small record files built byte by byte and compares output, notices and error messages to
 * the letter, then feeds exports back through the import to see whether the same bytes return. A
 * record is a keyword of 25 bytes followed by 23 fields of 40, so field k starts at byte 25 + 40 *
 * (k - 1); the tests use this to plant zero bytes. The round trips use two generators, because
 * JSON has to carry every byte value while CSV has to carry what the programs write, which holds
 * no zero bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "rectool/formats/column_names.hpp"
#include "rectool/formats/csv_format.hpp"
#include "rectool_fixture.hpp"
#include "record/record.hpp"

using namespace rec;
using namespace rec::tool;
using namespace rec::tool::test;
using rec::test::record_bytes;

namespace {

class RectoolExport : public ToolDir {};

TEST_F(RectoolExport, CsvHasTheHeaderAndTrimsEachTextsTrailingBlanksAndZeros) {
  std::string second = record_bytes("  two, \"2\"", {"caf\x82", "", "x"});
  // Field 2 starts at 25 + 40 = 65, so the zeros land on its sixth and its last byte. With nothing
  // but blanks around them they count as padding, and the cell comes out empty.
  second[25 + 40 + 5] = '\0';  // zero bytes among the padding of field 2
  second[25 + 40 + 39] = '\0';
  h.write_file("qkbook.dat", record_bytes("one") + second + "trail");
  const Outcome o = export_as(DataFormat::csv);
  ASSERT_FALSE(o.failed()) << o.error;
  const std::string header = o.out.substr(0, o.out.find("\r\n") + 2);
  EXPECT_EQ(header, csv_header(*find_template(2)));
  // A row has 23 commas after the keyword, one per field. In the second row, field 3 is the last
  // with text, which leaves 20. The keyword is quoted for its comma and quotes, its leading blanks
  // stay, and byte 0x82 becomes é.
  EXPECT_EQ(o.out.substr(header.size()), "1,one" + std::string(23, ',') + "\r\n" +
                                              "2,\"  two, \"\"2\"\"\",caf\u00E9,,x" + std::string(20, ',') + "\r\n");
  EXPECT_EQ(o.notices, "qkbook.dat: a trailing piece of 5 bytes after record 2 is not a record and was left out\n");
}

TEST_F(RectoolExport, JsonNamesEachFieldAndHoldsEveryByteButThePadding) {
  std::string r = record_bytes("k\x01", {"\"q\"\\ "});
  // JSON trims trailing blanks but no zeros. The zero at position 5 therefore ends the text, and
  // the three blanks between it and the first two bytes are kept. Byte 1 is written as the code
  // page 437 symbol U+263A.
  r[5] = '\0';
  h.write_file("qkbook.dat", r);
  const Outcome o = export_as(DataFormat::json);
  ASSERT_FALSE(o.failed()) << o.error;
  const std::string keyword = "k\u263A" + std::string(3, ' ') + "\\u0000";
  // Named as the CSV header names them, blank labels included.
  std::string fields = "\"Author:\":\"\\\"q\\\"\\\\\"";
  const Template& books = *find_template(2);
  for (int k = 2; k <= 23; ++k) fields += ",\"" + column_name(books, k) + "\":\"\"";
  EXPECT_EQ(o.out, "[\n{\"record\":1,\"keyword\":\"" + keyword + "\",\"fields\":{" + fields + "}}\n]\n");
}

TEST_F(RectoolExport, AZeroByteInsideATextIsToldWhereTheFormatCannotHoldIt) {
  std::string r = record_bytes("k", {"", "", "a b"}) + record_bytes("tail");
  // Field 3 starts at 25 + 80 = 105, so this overwrites the blank between a and b. With text on
  // both sides the zero is no padding and has to be reported where the format cannot carry it.
  r[25 + 40 * 2 + 1] = '\0';    // inside field 3
  r[kRecordSize + 10] = '\0';   // trailing the keyword: trimmed, as blanks are
  h.write_file("QKaddr.dat", r);
  const auto notices = [&](DataFormat format) {
    return run([&](Streams s) { return run_export(h.files, 1, format, "", s); }).notices;
  };
  EXPECT_EQ(notices(DataFormat::csv), "record 1, field 3 (Title:): a zero byte, written as U+0000, at which some programs cut the cell\n");
  EXPECT_EQ(notices(DataFormat::vcard), "record 1, field 3 (Title:): a zero byte, written as a blank, as the screens show it\n");
  EXPECT_EQ(notices(DataFormat::json), "") << "JSON writes it as \\u0000";
}

TEST_F(RectoolExport, AnEmptyFileGivesAnEmptyArrayOrJustTheHeader) {
  h.write_file("qkbook.dat", "");
  EXPECT_EQ(export_as(DataFormat::json).out, "[]\n");
  EXPECT_EQ(export_as(DataFormat::csv).out, csv_header(*find_template(2)));
}

TEST_F(RectoolExport, AMissingRecordFileGivesTheHeaderToFillInAndADirectoryIsAnError) {
  // A record file that is missing exports like an empty one, with status 0. The directory is made
  // last because it takes the same name, and it must fail instead of passing for a file without
  // records.
  Outcome o = export_as(DataFormat::csv);
  EXPECT_EQ(o.status, 0) << o.error;
  EXPECT_EQ(o.out, csv_header(*find_template(2)));
  EXPECT_EQ(export_as(DataFormat::json).out, "[]\n");
  EXPECT_FALSE(h.exists("QKbook.dat")) << "nothing is created";
  std::filesystem::create_directory(h.dir() / "qkbook.dat");
  o = export_as(DataFormat::json);
  EXPECT_EQ(o.error, "qkbook.dat is a directory, not a file");
}

TEST_F(RectoolExport, WritesToTheFileGivenAndPicksTheFormatByItsExtension) {
  h.write_file("qkbook.dat", record_bytes("one"));
  // With no format given, the extension decides, whatever its case. The text goes to the file, so
  // nothing may reach the output stream.
  const Outcome o = run([&](Streams s) { return run_export(h.files, 2, std::nullopt, "out.JSON", s); });
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(h.read_file("out.JSON").starts_with("[\n{\"record\":1,"));
}

TEST_F(RectoolExport, RefusesAnOutputThatWouldTakeThePlaceOfTheRecordFile) {
  h.write_file("qkbook.dat", record_bytes("one"));
  // The same file spelled three ways: as it is on disk, in other case, and as a full path. The
  // comparison has to ignore case and resolve the directory; the last export shows that the same
  // name in another directory is allowed.
  for (const std::string& name : std::vector<std::string>{"qkbook.dat", "QKBOOK.DAT", (h.dir() / "QKbook.dat").string()}) {
    const Outcome o = run([&](Streams s) { return run_export(h.files, 2, DataFormat::csv, name, s); });
    EXPECT_EQ(o.error, "the output " + name + " would take the place of qkbook.dat");
  }
  EXPECT_EQ(h.read_file("qkbook.dat"), record_bytes("one"));
  EXPECT_FALSE(h.exists("QKBOOK.DAT"));
  std::filesystem::create_directory(h.dir() / "elsewhere");
  const Outcome o = run([&](Streams s) { return run_export(h.files, 2, DataFormat::csv, "elsewhere/qkbook.dat", s); });
  EXPECT_FALSE(o.failed()) << o.error;
}

TEST_F(RectoolExport, TheTemplateComesFromTemplateIdxUnlessGiven) {
  h.write_file("QKaddr.dat", record_bytes("address"));
  h.write_file("template.idx", " 1 \r\n");
  Outcome o = run([&](Streams s) { return run_export(h.files, std::nullopt, DataFormat::csv, "", s); });
  EXPECT_NE(o.out.find("1,address,"), std::string::npos) << o.error;

  // A number given outright is judged by itself: 0 and 14 are refused although template.idx holds
  // a valid 1. Without one, the message tells apart a missing file, a file with no number, and
  // content that is not a whole number from 1 to 13.
  struct Case {
    const char* index;  // nullptr: no template.idx
    std::optional<int> given;
    std::string error;
  } cases[] = {
      {" 1 \r\n", 0, "unknown template number 0 (templates are 1 to 13)"},
      {" 1 \r\n", 14, "unknown template number 14 (templates are 1 to 13)"},
      {nullptr, std::nullopt, "cannot open template.idx: No such file or directory; name the template with -t N (1 to 13)"},
      {" 14 \r\n", std::nullopt, "template.idx holds no template number; name the template with -t N (1 to 13)"},
      {"2.5", std::nullopt, "template.idx holds no template number; name the template with -t N (1 to 13)"},
      {"books", std::nullopt, "template.idx holds no template number; name the template with -t N (1 to 13)"},
      {"", std::nullopt, "template.idx holds no number; name the template with -t N (1 to 13)"},
  };
  for (const auto& c : cases) {
    // Removed before each case, so that the one with nullptr does not find the file of an earlier
    // case.
    std::filesystem::remove(h.dir() / "template.idx");
    if (c.index) h.write_file("template.idx", c.index);
    o = run([&](Streams s) { return run_export(h.files, c.given, DataFormat::csv, "", s); });
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.error, c.error);
  }
}

// Records of random bytes, each byte value at least once.
std::string every_byte_records(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(static_cast<size_t>(count) * kRecordSize, '\0');
  // The first 256 bytes run from 0 to 255 in order, so no value depends on chance. The rest is
  // random, but the same for the same seed, which makes a failure repeatable.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i < 256 ? i : random() % 256);
  return bytes;
}

// Records as the programs write them: printable text, blank-padded, no zeros.
std::string typed_records(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes;
  for (int n = 0; n < count; ++n) {
    Record r = Record::blank();
    for (int slot = 0; slot < kSlotCount; ++slot) {
      // The length runs from 0 to the full width, both included: a slot of 40 takes random() % 41.
      // A text that happens to end in blanks looks the same as padding, so trimming it on export
      // loses nothing.
      std::string text(random() % static_cast<unsigned>(Record::slot_width(slot) + 1), ' ');
      // Every byte but 0, commas and quotes included; blanks inside and in front.
      for (char& c : text) c = static_cast<char>(1 + random() % 255);
      r.set_slot(slot, text);
    }
    bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  return bytes;
}

class RectoolRoundTrip : public ToolDir {
 protected:
  // Exports the record file, imports the result into an empty directory
  // beside it and returns what the import wrote.
  std::string through(DataFormat format, const std::string& records, int t) {
    h.write_file(record_file_name(*find_template(t), Program::add), records);
    const Outcome exported = export_as(format, t);
    EXPECT_FALSE(exported.failed()) << exported.error;
    std::filesystem::create_directory(h.dir() / "empty");
    // The import gets no format and goes by this extension. The path is built from the test's
    // directory because the working directory changes before the import.
    const std::string file = (h.dir() / (format == DataFormat::csv ? "records.csv" : "records.json")).string();
    h.write_file(file, exported.out);
    // Moving into the empty directory makes the import start a new record file instead of
    // appending to the one exported. run() catches a Failure, so the way back below is also taken
    // when the import is refused.
    std::filesystem::current_path(h.dir() / "empty");
    const Outcome imported = run([&](Streams s) { return run_import(h.files, t, std::nullopt, file, file, s); });
    std::filesystem::current_path(h.dir());
    EXPECT_FALSE(imported.failed()) << imported.error;
    std::string name = record_file_name(*find_template(t), Program::add);
    return h.read_file("empty/" + name);
  }
};

TEST_F(RectoolRoundTrip, JsonReproducesAnyBytesExactly) {
  for (int t : {2, 13}) {
    const std::string records = every_byte_records(40, static_cast<unsigned>(t));
    EXPECT_EQ(through(DataFormat::json, records, t), records) << t;
    // The next template needs an empty directory again.
    std::filesystem::remove_all(h.dir() / "empty");
  }
}

// Uses typed_records because CSV trims trailing zeros as well as blanks: a zero at the end of a
// field would come back as a blank.
TEST_F(RectoolRoundTrip, CsvReproducesEveryRecordTheProgramsWrite) {
  for (int t : {1, 11}) {
    const std::string records = typed_records(60, static_cast<unsigned>(t));
    EXPECT_EQ(through(DataFormat::csv, records, t), records) << t;
    std::filesystem::remove_all(h.dir() / "empty");
  }
}

}  // namespace
