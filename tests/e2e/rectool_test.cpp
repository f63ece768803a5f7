// rectool as its users run it: the real binary, its exit status and output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rectool_binary.hpp"
#include "record/record.hpp"

namespace fs = std::filesystem;

namespace {

using rec::e2e::RectoolBinary;
using rec::e2e::slurp;
using rec::e2e::spill;
using rec::e2e::ToolRun;

// A blank record with the keyword at its start and field1 right after the keyword's slot. A
// keyword longer than rec::kKeywordWidth would be partly overwritten by a field1 that is given.
std::string record(const std::string& keyword, const std::string& field1 = "") {
  std::string r(rec::kRecordSize, ' ');
  r.replace(0, keyword.size(), keyword);
  r.replace(rec::kKeywordWidth, field1.size(), field1);
  return r;
}

std::string csv_of(int count) {
  std::string text = "record,keyword";
  for (int k = 1; k <= 23; ++k) text += ",f";
  text += "\r\n";
  // A row has 25 cells like the header: the number, the keyword, and 23 empty fields opened by the
  // 23 commas. A count of 0 gives the header alone.
  for (int n = 1; n <= count; ++n) text += std::to_string(n) + ",key " + std::to_string(n) + std::string(23, ',') + "\r\n";
  return text;
}

// Each case must end with status 2, exactly this one line on standard error and nothing on
// standard output.
TEST_F(RectoolBinary, BadSurroundingsAreOneLineErrorsWithStatusOne) {
  // A directory under the record file's name is in the way for root too, which a permission bit
  // would not be.
  fs::create_directory(dir / "qkbook.dat");
  // The input itself is good, so the import into template 2 can fail on the directory alone.
  spill(dir / "in.csv", csv_of(1));
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-C", "no/such/dir", "check"}, "rectool: cannot use the data directory no/such/dir: No such file or directory\n"},
      {{"-t", "14", "export"}, "rectool: unknown template number 14 (templates are 1 to 13)\n"},
      {{"export", "-t", "0"}, "rectool: unknown template number 0 (templates are 1 to 13)\n"},
      {{"-t", "2", "export"}, "rectool: qkbook.dat is a directory, not a file\n"},
      {{"-t", "2", "import", "in.csv"}, "rectool: qkbook.dat is a directory, not a file\n"},
      {{"-t", "2", "find", "x"}, "rectool: qkbook.dat is a directory, not a file\n"},
      {{"export"}, "rectool: cannot open template.idx: No such file or directory; name the template with -t N (1 to 13)\n"},
      {{"-t", "3", "import", "missing.csv"}, "rectool: cannot open missing.csv: No such file or directory\n"},
  };
  // The cases share one directory. None of them may find a template.idx there, or the bare
  // "export" would have a template to work with.
  for (const auto& c : cases) {
    const ToolRun r = rectool(c.args);
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_directory(dir / "qkbook.dat"));
  EXPECT_FALSE(fs::exists(dir / "qkmaga.dat")) << "nothing is created on the way";
}

TEST_F(RectoolBinary, AWrongCommandLineIsStatusTwoAndHelpIsZero) {
  EXPECT_EQ(rectool({}).status, 2);
  EXPECT_EQ(rectool({"export", "--format", "xml"}).status, 2);
  EXPECT_EQ(rectool({"frobnicate"}).status, 2);
  // The "--" ends the options, so that "-1" arrives as a value for N and not as an unknown option.
  // The last number is too large for 64 bits and must be refused, not wrapped.
  for (const char* n : {"0", "-1", "1.5", "3x", "99999999999999999999"}) {
    const ToolRun r = rectool({"delete", "--", n});
    EXPECT_EQ(r.status, 2) << n;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("N: a record number from 1 up was expected, not ") + n);
  }
  // A mistyped command or option is named, with the nearest one where one is near.
  const struct {
    std::vector<std::string> args;
    const char* said;
  } mistyped[] = {
      {{"exprot"}, "rectool: no command \"exprot\"; did you mean \"export\"?"},
      {{"-t", "1", "chekc"}, "rectool: no command \"chekc\"; did you mean \"check\"?"},
      {{"frobnicate"}, "rectool: no command \"frobnicate\""},
      {{"--bogus", "export"}, "rectool: no option \"--bogus\""},
      {{"--no-wiat", "export"}, "rectool: no option \"--no-wiat\"; did you mean \"--no-wait\"?"},
      {{"-t", "1", "export", "--formt", "csv"}, "rectool: no option \"--formt\"; did you mean \"--format\"?"},
  };
  // A suggestion is made where a name is near, as "exprot" is to "export"; "frobnicate" and
  // "--bogus" are near nothing and get none.
  for (const auto& m : mistyped) {
    const ToolRun r = rectool(m.args);
    EXPECT_EQ(r.status, 2) << m.said;
    EXPECT_EQ(r.err, std::string(m.said) + "\nRun with --help for more information.\n");
    EXPECT_EQ(r.out, "");
  }
  const ToolRun help = rectool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("template.idx"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const ToolRun command_help = rectool({"find", "--help"});
  EXPECT_EQ(command_help.status, 0);
  EXPECT_NE(command_help.out.find("TEXT"), std::string::npos) << command_help.out;
  const ToolRun version = rectool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("rectool ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");

  // Writes to /dev/full fail with "No space left on device". Where it is missing the rest is
  // skipped, but the checks above have run by then.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // From here on run() opens this path in place of .stdout, so there is no output to read back and
  // the status and the error are what is checked.
  standard_output = "/dev/full";
  for (const char* asked : {"--help", "--version"}) {
    const ToolRun unwritten = rectool({asked});
    EXPECT_EQ(unwritten.status, 2) << asked;
    EXPECT_EQ(unwritten.err, "rectool: cannot write to standard output: No space left on device\n") << asked;
  }
}

// Going over the limit raises SIGXFSZ, which by default ends a process; run() would report that as
// 128 plus the signal number. Status 2 with a message shows that rectool met the failed write as
// an ordinary error.
TEST_F(RectoolBinary, AFileSizeLimitHitDuringImportLeavesBothFilesAsTheyWere) {
  const std::string old = record("one") + record("two") + record("three");
  spill(dir / "QKaddr.dat", old);
  // The odd spacing makes a rewrite of the counter visible even if the number stayed 3.
  spill(dir / "QKaddr.idx", " 3 \r\n");
  spill(dir / "many.csv", csv_of(100));
  // Room for 3 + 10 = 13 records where the new file needs 103, so the write fails partway through
  // QKaddr.dat.new.
  const ToolRun r = rectool({"-t", "1", "import", "many.csv"}, "", static_cast<long>(old.size()) + 10 * rec::kRecordSize);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "rectool: cannot write QKaddr.dat.new: File too large\n");
  EXPECT_EQ(slurp(dir / "QKaddr.dat"), old);
  EXPECT_EQ(slurp(dir / "QKaddr.idx"), " 3 \r\n");
  EXPECT_FALSE(fs::exists(dir / "QKaddr.dat.new"));

  // Without the limit the same import goes through.
  const ToolRun ok = rectool({"-t", "1", "import", "many.csv"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "appended 100 records to QKaddr.dat, which now holds 103; QKaddr.idx set to 103\n");
  EXPECT_EQ(fs::file_size(dir / "QKaddr.dat"), 103u * rec::kRecordSize);
}

TEST_F(RectoolBinary, RoundTripsThroughTheBinaryFromAnotherDirectory) {
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "copy-json");
  fs::create_directories(dir / "copy-csv");
  std::string records;
  for (int n = 0; n < 5; ++n) {
    // The comma and the unpaired quote need escaping in CSV, and \x81 is no valid UTF-8 by itself,
    // so a careless conversion would show.
    std::string r = record("k\x81" + std::to_string(n), "f,\"" + std::to_string(n));
    r[100] = static_cast<char>(n);  // zero bytes and controls survive JSON
    records += r;
  }
  spill(dir / "data" / "template.idx", "9\r\n");
  spill(dir / "data" / "qkvideo.dat", records);

  // -o is the caller's path, not one inside -C.
  ToolRun r = rectool({"-C", "data", "export", "-o", "video.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The input, like the output, is looked up from the caller's directory and not inside copy-json.
  r = rectool({"-C", "copy-json", "-t", "9", "import", "video.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The export read qkvideo.dat; an import that finds no record file creates it as QKvideo.dat.
  EXPECT_EQ(slurp(dir / "copy-json" / "QKvideo.dat"), records);

  // CSV through standard output and standard input; a zero byte is trimmed
  // in CSV only at a text's end, so a record with one inside is kept apart.
  std::string typed;
  for (int n = 0; n < 5; ++n) typed += record("k\x81" + std::to_string(n), "f,\"" + std::to_string(n));
  spill(dir / "data" / "qkvideo.dat", typed);
  r = rectool({"-C", "data", "export", "--format", "csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  // "-" reads standard input, which has no extension to tell the format by, so --format is given.
  const ToolRun in = rectool({"-C", "copy-csv", "-t", "9", "import", "--format", "csv", "-"}, r.out);
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(slurp(dir / "copy-csv" / "QKvideo.dat"), typed);
}

// For find, 0 means a match, 1 no match and 2 trouble; check answers 1 when it finds a problem.
TEST_F(RectoolBinary, FindAndCheckTellByTheirStatus) {
  spill(dir / "template.idx", "1");
  spill(dir / "QKaddr.dat", record("Miller", "Anne") + "tail");
  ToolRun r = rectool({"find", "anne"});
  EXPECT_EQ(r.status, 0);
  // "anne" matches "Anne" in field 1 whatever the case, and the line shows the record number and
  // the keyword.
  EXPECT_EQ(r.out, "    1  Miller\n");
  EXPECT_EQ(r.err, "QKaddr.dat: a trailing piece of 4 bytes after record 1 is not a record and was left out\n");
  EXPECT_EQ(rectool({"find", "zed"}).status, 1);
  EXPECT_EQ(rectool({"-C", "no/such/dir", "find", "anne"}).status, 2);

  r = rectool({"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("PROBLEM  template 1 (Address book): QKaddr.dat holds 1 record; a trailing piece of 4 bytes; "
                       "counter file QKaddr.idx missing\n"),
            std::string::npos)
      << r.out;
  // 945 bytes of record and 4 of tail: check reports the piece but leaves it in place.
  EXPECT_EQ(slurp(dir / "QKaddr.dat").size(), 949u);

  // An input import refuses is an answer about the data, as find's is.
  spill(dir / "bad.csv", "\"unclosed\n");
  r = rectool({"import", "bad.csv"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(slurp(dir / "QKaddr.dat").size(), 949u);
}

}  // namespace

TEST_F(RectoolBinary, VcardsLettersAndLabelsFromTheCommandLine) {
  std::string ann(rec::kRecordSize, ' '), bob(rec::kRecordSize, ' ');
  // Slot 0 is the keyword at offset 0; slot 1 starts at rec::kKeywordWidth and each later one
  // rec::kFieldWidth further.
  auto put = [](std::string& r, int slot, const std::string& text) {
    r.replace(slot == 0 ? 0 : static_cast<size_t>(rec::kKeywordWidth + rec::kFieldWidth * (slot - 1)), text.size(), text);
  };
  put(ann, 0, "Archer"), put(ann, 1, "Ann"), put(ann, 2, "Archer"), put(ann, 10, "1 Long Lane");
  put(bob, 0, "Baker"), put(bob, 1, "Bob"), put(bob, 2, "Baker"), put(bob, 16, std::string(40, 'n'));
  spill(dir / "QKaddr.dat", ann + bob);

  // Out by the extension, back in from another directory.
  ToolRun r = rectool({"-t", "1", "export", "-o", "cards.vcf"});
  ASSERT_EQ(r.status, 0) << r.err;
  fs::create_directory(dir / "other");
  r = rectool({"-C", "other", "-t", "1", "import", "cards.vcf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(slurp(dir / "other" / "QKaddr.dat"), ann + bob);

  // A card it cannot read: the line named, nothing written.
  spill(dir / "broken.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:X\r\nPHOTO:x\r\n");
  r = rectool({"-C", "other", "-t", "1", "import", "broken.vcf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rectool: broken.vcf:1: card 1: the card begun here has no END:VCARD\n");
  EXPECT_EQ(slurp(dir / "other" / "QKaddr.dat"), ann + bob);
  spill(dir / "photo.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:X\r\nPHOTO:x\r\nEND:VCARD\r\n");
  // The same card with its END:VCARD is accepted, less the photo. This appends a third record to
  // other/QKaddr.dat, so the comparisons with ann + bob have to come before it.
  r = rectool({"-C", "other", "-t", "1", "import", "photo.vcf"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "photo.vcf:4: card 1: dropped PHOTO\n");

  // -t before or after the command; format's --template is the letter.
  spill(dir / "letter.txt", "To {{Last name}}\n");
  r = rectool({"format", "-t", "1", "--template", "letter.txt", "--match", "bob"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "To Baker\n");
  // "Ann Archer" has 10 letters and is padded to the width of 12 before the next label starts. Bob
  // has no address, so the second line ends after Ann's, without trailing blanks.
  r = rectool({"-t", "1", "labels", "--across", "2", "--width", "12", "--height", "2", "--gap", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Ann Archer  Bob Baker\n1 Long Lane\n");
  r = rectool({"-t", "1", "labels", "--across", "0"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "rectool: --across 0: a page holds at least one label across\n");
  // A letter refused is an input refused, as import's; one that cannot be read is trouble.
  spill(dir / "unknown.txt", "Dear {{Name}}\n");
  spill(dir / "empty.txt", "");
  // A letter whose content is refused gives 1; "other" is the directory made above, which cannot
  // be read at all, and gives 2.
  const struct {
    const char* letter;
    int status;
    std::string error;
  } letters[] = {
      {"unknown.txt", 1, "rectool: unknown.txt:1: {{Name}} is no placeholder of template 1 (Address book): use {{keyword}}, {{1}} to {{23}} or a caption as the CSV header spells it\n"},
      {"empty.txt", 1, "rectool: empty.txt: the template is empty: there is nothing to fill in\n"},
      {"other", 2, "rectool: cannot read other: Is a directory\n"},
  };
  for (const auto& c : letters) {
    r = rectool({"-t", "1", "format", "--template", c.letter});
    EXPECT_EQ(r.status, c.status) << c.letter;
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
  }

  // To the printer recview prints to: here a file, appended to.
  spill(dir / "paper", "");
  ::setenv("RECVIEW_PRINTER", (dir / "paper").c_str(), 1);
  // The child inherits the variable set just above. rectool() returns after the child has ended,
  // so unsetting it next is not too early and keeps it from later tests.
  r = rectool({"-t", "1", "format", "--template", "letter.txt", "--print"});
  ::unsetenv("RECVIEW_PRINTER");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Without --match both records get a letter, and on paper the lines end in \r\n where standard
  // output had \n.
  EXPECT_EQ(slurp(dir / "paper"), "To Archer\r\nTo Baker\r\n");
}
