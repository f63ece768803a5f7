/*
 * Runs the search and the check on prepared directories and compares what they print in full. The
 * exit status carries meaning of its own: find gives 0 for a match, 1 for none and 2 for text it
 * cannot search for, while check gives 0 when all is in order and 1 as soon as one line is a
 * PROBLEM. Record texts are written as code page 437 bytes, whereas the search text and the
 * listing are Unicode, so the tests also cover the conversion between the two.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rectool_fixture.hpp"

using namespace rec;
using namespace rec::tool;
using namespace rec::tool::test;
using rec::test::record_bytes;

namespace {

class RectoolFind : public ToolDir {
 protected:
  void SetUp() override {
    // In code page 437, 0x84 is ä, 0x8E is Ä and 0x94 is ö. Green's first field is filled to its
    // 40th byte with the A, so that "A" and "nna" lie side by side in the file, and a search over
    // the raw bytes would wrongly find Anna there.
    h.write_file("qkbook.dat", record_bytes("Smith", {"Anna"}) + record_bytes("Brown", {"", "", "\x84rger"}) +
                                   record_bytes("Green", {std::string(39, ' ') + "A", "nna"}) +
                                   record_bytes("\x8Erger, \x94l"));
  }
};

// The listing shows the record number and keyword even where a field matched: ANNA is in field 1
// of the first record, which is listed as Smith. Green must not appear for it.
TEST_F(RectoolFind, MatchesKeywordOrAnyFieldFoldedAsTheSortFolds) {
  struct Case {
    std::string text;
    std::string listing;
  } cases[] = {
      {"smith", "    1  Smith\n"},
      {"ANNA", "    1  Smith\n"},
      {"\u00C4RGER", "    2  Brown\n    4  \u00C4rger, \u00F6l\n"},  // Ä and ä are one
      {"\u00D6L", "    4  \u00C4rger, \u00F6l\n"},
      {"r", "    2  Brown\n    3  Green\n    4  \u00C4rger, \u00F6l\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = find(c.text);
    EXPECT_EQ(o.status, 0) << c.text << o.error;
    EXPECT_EQ(o.out, c.listing) << c.text;
  }
}

TEST_F(RectoolFind, NothingFoundIsStatusOneAndNoMatchRunsAcrossTwoFields) {
  // Finding nothing is an answer and not a failure, so the status is 1 while the error stays
  // empty.
  for (const std::string text : {"A nna", "Anna Green", "nobody"}) {
    const Outcome o = find(text);
    EXPECT_EQ(o.status, 1) << text;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(o.failed()) << o.error;
  }
}

TEST_F(RectoolFind, TextWithoutACodePage437FormIsAnErrorUnlessItIsACapitalOfOneItHas) {
  const Outcome o = find("\u20AC");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.error, "the text to find: character 1, '\u20AC' (U+20AC), has no code page 437 form");
  // \u00da has no form, its small letter has; folded, both are one.
  h.write_file("qkbook.dat", record_bytes("\xA4" "and\xA3"));
  EXPECT_EQ(find("\u00d1AND\u00da").out, "    1  \u00f1and\u00fa\n");
  // The position counts characters, not bytes: the euro sign is the sixth, although Ñ and Ú before
  // it take two bytes each in UTF-8.
  EXPECT_EQ(find("\u00d1AND\u00da\u20AC").error, "the text to find: character 6, '\u20AC' (U+20AC), has no code page 437 form");
}

class RectoolCheck : public ToolDir {};

// Gives templates 1 to 8 a state each, in order, from a clean pair of files to a record file that
// is too long. The report follows the template numbers, ends with template.idx, goes on after a
// problem and has no line for templates without a record file.
TEST_F(RectoolCheck, OneLinePerRecordFileAndForTemplateIdx) {
  const std::string two = record_bytes("a") + record_bytes("b");
  h.write_file("QKaddr.dat", two);
  h.write_file("QKaddr.idx", " 2 \r\n");
  h.write_file("qkbook.dat", two + "xyz");
  h.write_file("QKBook.idx", " 1 \r\n");
  h.write_file("qkmaga.dat", two);
  h.write_file("QKmaga.idx", "3");
  h.write_file("qkcaset.dat", two);
  h.write_file("qkcoins.dat", two);
  h.write_file("QKcoins.idx", "");
  h.write_file("qkstamp.dat", "");
  h.write_file("qkstamp.idx", "0\n");
  std::filesystem::create_directory(h.dir() / "qkvend.dat");
  h.write_file("qkcust.dat", "");
  // Growing the empty file sets its size to 32768 * 945 = 30965760 bytes without building that
  // much data in memory. The new bytes are zeros, which is enough since the check reports the
  // count.
  std::filesystem::resize_file(h.dir() / "qkcust.dat", 32768 * 945);  // one record past the largest
  h.write_file("QKcust.idx", "32767");
  h.write_file("template.idx", "14");
  const std::string before = h.read_file("qkbook.dat");

  const Outcome o = check();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "ok       template 1 (Address book): QKaddr.dat holds 2 records; QKaddr.idx holds 2\n"
            "PROBLEM  template 2 (Books): qkbook.dat holds 2 records; a trailing piece of 3 bytes; QKBook.idx holds 1, "
            "below the record count: the entry program adds the next record as number 3 and sets the counter to it\n"
            "PROBLEM  template 3 (Magazine articles): qkmaga.dat holds 2 records; QKmaga.idx holds 3, beyond the record "
            "count: the entry program will not start\n"
            "PROBLEM  template 4 (Music cassettes and CDs): qkcaset.dat holds 2 records; counter file QKcaset.idx missing\n"
            "PROBLEM  template 5 (Coins): qkcoins.dat holds 2 records; counter file QKcoins.idx unreadable: QKcoins.idx "
            "holds no number\n"
            "ok       template 6 (Stamps): qkstamp.dat holds 0 records; qkstamp.idx holds 0\n"
            "PROBLEM  template 7 (Vendors): qkvend.dat is a directory, not a file\n"
            "PROBLEM  template 8 (Customers): qkcust.dat holds 32768 records; more than the 32767 records the programs "
            "can reach: the list shows none past it, and none can be added; QKcust.idx holds 32767, below the record "
            "count: the entry program adds no more records to this file\n"
            "PROBLEM  template.idx holds 14, not a template number (1 to 13): the programs fall back on template 13\n");
  EXPECT_EQ(h.read_file("qkbook.dat"), before) << "check changes nothing";
  EXPECT_FALSE(h.exists("QKnone.dat"));
}

TEST_F(RectoolCheck, AllInOrderIsStatusZero) {
  // A directory without record files is in order, but one without template.idx is not, so removing
  // that file alone turns the status from 0 to 1.
  h.write_file("template.idx", "2\r\n");
  Outcome o = check();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "ok       no record files here\nok       template.idx holds 2 (Books)\n");
  std::filesystem::remove(h.dir() / "template.idx");
  o = check();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "ok       no record files here\nPROBLEM  template.idx missing\n");
}

}  // namespace
