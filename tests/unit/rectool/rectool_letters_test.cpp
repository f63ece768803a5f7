// Letters and labels from records, and --match.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rectool_fixture.hpp"

using namespace rec;
using namespace rec::tool;
using namespace rec::tool::test;
using rec::test::record_bytes;

namespace {

// Three address records shared by the tests, chosen for their gaps: Bob has a last name too long
// for a narrow label and no town, Cy has no first name. The helpers run letters and labels on
// template 1 and return what was written, the message and the status.
class RectoolLetters : public ToolDir {
 protected:
  void SetUp() override {
    // Index 0 is field 1, so index 9 is what a letter calls {{10}}. The lists stop at 16 entries
    // although a record has 23 fields.
    std::vector<std::string> ann(16), bob(16), cy(16);
    ann[0] = "Ann", ann[1] = "Archer", ann[9] = "1 Long Lane", ann[10] = "Leeds";
    bob[0] = "Bob", bob[1] = "Baker-Fortescue-Smythe", bob[9] = "2 High Street", bob[10] = "";
    cy[1] = "Cy", cy[9] = "3 Short Road", cy[10] = "York";
    h.write_file("QKaddr.dat", record_bytes("Archer", ann) + record_bytes("Baker", bob) + record_bytes("Cy", cy));
  }
  // Writes the letter to the same file on each call, so one test can try several. Without a
  // printer the text comes back in the outcome; with one, the bytes go there and the outcome's
  // text stays empty.
  Outcome format(const std::string& letter, std::optional<std::string> match = std::nullopt, Printer* printer = nullptr) {
    h.write_file("letter.txt", letter);
    return run([&](Streams s) { return run_format(h.files, 1, "letter.txt", "letter.txt", match, printer, s); });
  }
  Outcome labels(const LabelLayout& layout, std::optional<std::string> match = std::nullopt) {
    return run([&](Streams s) { return run_labels(h.files, 1, layout, match, nullptr, s); });
  }
};

TEST_F(RectoolLetters, EveryKindOfPlaceholderIsFilledOncePerRecordTrimmed) {
  // A comma inside a caption is part of its name, and blanks inside the braces are ignored. Values
  // lose their padding, but the text around them is kept as typed: with no first name, "Dear  Cy"
  // has both blanks.
  const Outcome o = format("Dear {{First name, Middle name:}} {{ Last name }} ({{keyword}}),\n{{10}}|{{field 11}}|\n");
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(o.out,
            "Dear Ann Archer (Archer),\n1 Long Lane|Leeds|\n"
            "Dear Bob Baker-Fortescue-Smythe (Baker),\n2 High Street||\n"
            "Dear  Cy (Cy),\n3 Short Road|York|\n");
  // A caption with a blank before its colon, without the colon.
  std::vector<std::string> article(13);
  article[12] = "On rust";
  h.write_file("qkmaga.dat", record_bytes("m", article));
  h.write_file("letter.txt", "{{Description}}|{{Description :}}\n");
  const Outcome magazine = run([&](Streams s) { return run_format(h.files, 3, "letter.txt", "letter.txt", std::nullopt, nullptr, s); });
  EXPECT_EQ(magazine.out, "On rust|On rust\n") << magazine.error;
}

TEST_F(RectoolLetters, MatchPicksTheRecordsFindListsForExportLettersAndLabels) {
  // Matching ignores case and looks into fields as well as the keyword: LEEDS finds Archer by the
  // town, and "road" finds Cy by the street.
  EXPECT_EQ(format("{{keyword}};", "LEEDS").out, "Archer;");
  EXPECT_EQ(format("{{keyword}};", "road").out, "Cy;");
  // A --match that selects nothing is status 1 in every command, as in find.
  const Outcome none = format("{{keyword}};", "nobody");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(labels(LabelLayout{}, "nobody").status, 1);
  const Outcome to_file = run([&](Streams s) { return run_export(h.files, 1, DataFormat::csv, "out.csv", s, "nobody"); });
  EXPECT_EQ(to_file.status, 1);
  EXPECT_FALSE(h.exists("out.csv")) << "and leaves no file";
  const Outcome csv = run([&](Streams s) { return run_export(h.files, 1, DataFormat::csv, "", s, "baker"); });
  // Two line ends are the header and one row. That row still starts with 2, its number in the
  // record file, not its place in the selection.
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 2) << csv.out;
  EXPECT_NE(csv.out.find("\r\n2,Baker,"), std::string::npos) << "the record keeps its number";
  // On standard output an empty selection still gives a valid, empty array, but the status is 1
  // all the same; an output file would not be created at all.
  const Outcome json = run([&](Streams s) { return run_export(h.files, 1, DataFormat::json, "", s, "nobody"); });
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.status, 1);
  const Outcome cards = run([&](Streams s) { return run_export(h.files, 1, DataFormat::vcard, "", s, "street"); });
  // The first and the last BEGIN are the same one, so there is no second card. The check after it
  // rules out that there is none.
  EXPECT_EQ(cards.out.find("BEGIN"), cards.out.rfind("BEGIN")) << cards.out;
  EXPECT_NE(cards.out.find("X-RECMENU-KEYWORD:Baker"), std::string::npos) << cards.out;
  LabelLayout one;
  one.across = 1, one.height = 2;
  EXPECT_EQ(labels(one, "york").out, "Cy\n3 Short Road\n");
}

TEST_F(RectoolLetters, LabelsLaidOutAcrossThePage) {
  LabelLayout layout;
  // Columns of 16 with a gap of 2 start the second label 18 characters in: "Ann Archer" is 10 and
  // gets 8 blanks. Bob's name is cut after 16 characters. A label takes 4 lines even when it fills
  // only 3, hence the empty line after each row.
  layout.across = 2, layout.width = 16, layout.height = 4, layout.gap = 2;
  const Outcome o = labels(layout);
  ASSERT_FALSE(o.failed()) << o.error;
  // Cut at the width, blank lines closed up, the last row half full.
  EXPECT_EQ(o.out,
            "Ann Archer        Bob Baker-Fortes\n"
            "1 Long Lane       2 High Street\n"
            "Leeds\n"
            "\n"
            "Cy\n"
            "3 Short Road\n"
            "York\n"
            "\n");
  // A comma begins a new line of the label and + joins fields on one. With a height of 1, just the
  // keyword line is left.
  layout.fields = "keyword,2+1";
  layout.height = 1;
  EXPECT_EQ(labels(layout).out, "Archer            Baker\nCy\n");
}

TEST_F(RectoolLetters, PrintingSendsTheLinesInTheCodePageAndStopsBeforeWhatItCannotPrint) {
  h.write_file("QKaddr.dat", record_bytes("Caf\x82"));
  // The form feed that ends a letter to begin the next on a new page.
  Outcome o = format("{{keyword}} \u00E9\r\nline 2\n\f", std::nullopt, &h.printer);
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(h.printer.bytes, "Caf\x82 \x82\r\nline 2\r\n\f\r\n");
  // The printer is cleared by hand, since it was opened by the first letter. Only then does the
  // check at the end prove that the second letter never opened it: its first line is printable, so
  // the whole output must be tested before printing starts.
  h.printer.bytes.clear();
  h.printer.opened = false;
  o = format("{{keyword}}\n\u4E2D\n", std::nullopt, &h.printer);
  EXPECT_EQ(o.error, "line 2 of the output cannot be printed: character 1, '\u4E2D' (U+4E2D), has no code page 437 form");
  EXPECT_FALSE(h.printer.opened);
}

TEST_F(RectoolLetters, PrintingInUtf8KeepsTheFormFeedAndTheRecordsGlyphs) {
  // A record's control byte 0x0C is the glyph U+2640; the letter's form feed stays one.
  h.write_file("QKaddr.dat", record_bytes(std::string("Caf\x82 \x0c\0x", 8)));
  h.printer.charset_taken = PrinterCharset::utf8;
  Outcome o = format("{{keyword}} \u00E9\r\nline 2\n\f", std::nullopt, &h.printer);
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(h.printer.bytes, "Caf\u00E9 \u2640 x \u00E9\r\nline 2\r\n\f\r\n");
  h.printer.bytes.clear();
  o = format("{{keyword}}\n\u4E2D\n", std::nullopt, &h.printer);  // refused in either set alike
  EXPECT_EQ(o.error, "line 2 of the output cannot be printed: character 1, '\u4E2D' (U+4E2D), has no code page 437 form");
}

TEST_F(RectoolLetters, BadLettersAndLayoutsAreErrorsBeforeAnyOutput) {
  EXPECT_EQ(format("Dear {{Name}}\n").error,
            "letter.txt:1: {{Name}} is no placeholder of template 1 (Address book): use {{keyword}}, {{1}} to {{23}} or "
            "a caption as the CSV header spells it");
  EXPECT_EQ(format("ok {{1}}\n\nthen {{24}}\n").error.substr(0, 26), "letter.txt:3: {{24}} is no");
  EXPECT_EQ(format("{{1}}\n{{2\n}}\n").error, "letter.txt:2: a {{ without its }} on the same line");
  EXPECT_EQ(format("").error, "letter.txt: the template is empty: there is nothing to fill in");
  std::filesystem::create_directory(h.dir() / "folder");
  const Outcome folder = run([&](Streams s) { return run_format(h.files, 1, "folder", "folder", std::nullopt, nullptr, s); });
  EXPECT_EQ(folder.error, "cannot read folder: Is a directory");
  EXPECT_EQ(format("Dear {{Name}}\n").out, "");

  // Plain members, the layout made in the loop: a table of std::string
  // members trips GCC 12's false "may be used uninitialized".
  const struct {
    int across, width, height, gap;
    const char* fields;
    const char* error;
  } layouts[] = {
      {4, 20, 6, 1, "", "4 labels of 20 columns with gaps of 1 need 83 columns, but the page has 80 (--page-width)"},
      {0, 26, 6, 1, "", "--across 0: a page holds at least one label across"},
      {3, 0, 6, 1, "", "--width 0: a label is at least one column wide"},
      {3, 26, 0, 1, "", "--height 0: a label is at least one line high"},
      {3, 26, 6, -1, "", "--gap -1: the gap cannot be negative"},
      {3, 26, 6, 1, "1,,2", "--fields 1,,2: '' is neither a field number (1 to 23) nor keyword; fields that share a line are joined by +"},
      {3, 26, 6, 1, "24", "--fields 24: '24' is neither a field number (1 to 23) nor keyword; fields that share a line are joined by +"},
  };
  for (const auto& c : layouts) {
    const Outcome o = labels(LabelLayout{c.across, c.width, c.height, c.gap, 80, c.fields});
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.out, "");
  }
  // A record is present, so the refusal comes from the template: without name and address fields
  // there is no default label, and the fields have to be named.
  h.write_file("qkbook.dat", record_bytes("book"));
  const Outcome books = run([&](Streams s) { return run_labels(h.files, 2, LabelLayout{}, std::nullopt, nullptr, s); });
  EXPECT_EQ(books.error, "template 2 (Books) has no name and address fields: name the label's fields with --fields");
}

}  // namespace
