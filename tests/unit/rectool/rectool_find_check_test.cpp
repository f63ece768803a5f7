#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "storage/counter_file.hpp"
#include "rectool_fixture.hpp"

using namespace rec;
using namespace rec::tool;
using namespace rec::tool::test;
using rec::test::record_bytes;

namespace {

class RectoolFind : public ToolDir {
 protected:
  void SetUp() override {
    h.write_file("qkbook.dat", record_bytes("Smith", {"Anna"}) + record_bytes("Brown", {"", "", "\x84rger"}) +
                                   record_bytes("Green", {std::string(39, ' ') + "A", "nna"}) +
                                   record_bytes("\x8Erger, \x94l"));
  }
};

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
  EXPECT_EQ(find("\u00d1AND\u00da\u20AC").error, "the text to find: character 6, '\u20AC' (U+20AC), has no code page 437 form");
}

class RectoolCheck : public ToolDir {};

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
  std::filesystem::resize_file(h.dir() / "qkcust.dat", 32768 * 945);  // one record past the largest
  h.write_file("QKcust.idx", "32767");
  h.write_file("template.idx", "14");
  const std::string before = h.read_file("qkbook.dat");

  const Outcome o = check();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "ok       template 1 (Address book): QKaddr.dat holds 2 records; QKaddr.idx holds 2\n"
            "PROBLEM  template 2 (Books): qkbook.dat holds 2 records; a trailing piece of 3 bytes; QKBook.idx holds 1, "
            "below the 2 records of qkbook.dat: the entry program adds the next record as number 3 and sets the counter "
            "to it\n"
            "PROBLEM  template 3 (Magazine articles): qkmaga.dat holds 2 records; QKmaga.idx holds 3, above the 2 "
            "records of qkmaga.dat: the entry program will not start until rectool check --repair sets it back to 2\n"
            "PROBLEM  template 4 (Music cassettes and CDs): qkcaset.dat holds 2 records; counter file QKcaset.idx missing\n"
            "PROBLEM  template 5 (Coins): qkcoins.dat holds 2 records; counter file QKcoins.idx unreadable: QKcoins.idx "
            "holds no number\n"
            "ok       template 6 (Stamps): qkstamp.dat holds 0 records; qkstamp.idx holds 0\n"
            "PROBLEM  template 7 (Vendors): qkvend.dat is a directory, not a file\n"
            "PROBLEM  template 8 (Customers): qkcust.dat holds 32768 records; more than the 32767 records the programs "
            "can reach: the list shows none past it, and none can be added; QKcust.idx holds 32767, below the 32768 "
            "records of qkcust.dat: the entry program adds no more records to this file\n"
            "PROBLEM  template.idx holds 14, not a template number (1 to 13): the programs fall back on template 13\n");
  EXPECT_EQ(h.read_file("qkbook.dat"), before) << "check changes nothing";
  EXPECT_FALSE(h.exists("QKnone.dat"));
}

TEST_F(RectoolCheck, AllInOrderIsStatusZero) {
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

namespace {

// What a stopped write leaves: scratch files and a counter above the
// records. check names them; check --repair mends them, under the lock,
// and leaves the scratch file of a program still running.
TEST_F(RectoolCheck, RepairRemovesLeftoverScratchFilesAndSetsACounterBack) {
  h.write_file("template.idx", "1\r\n");
  h.write_file("QKaddr.dat", record_bytes("a") + record_bytes("b"));
  h.write_file("QKaddr.idx", " 3 \r\n");
  h.write_file("QKbook.idx", " 4 \r\n");  // an import into a directory without QKbook.dat, stopped
  const std::string running = ".out.csv." + std::to_string(::getpid()) + ".0.new";
  for (const std::string name : {"QKaddr.dat.new", ".out.csv.4194305.0.new", "temp.dat", running.c_str()})
    h.write_file(name, "partial");
  std::filesystem::create_directory(h.dir() / "kept.new");  // not a file of ours

  Outcome o = check();
  EXPECT_EQ(o.status, 1);
  const std::string left = ": a scratch file left by a write that was stopped; rectool check --repair removes it\n";
  for (const std::string& line : std::vector<std::string>{
           "PROBLEM  template 1 (Address book): QKaddr.dat holds 2 records; QKaddr.idx holds 3, above the 2 records of "
        "QKaddr.dat: the entry program will not start until rectool check --repair sets it back to 2\n",
        "PROBLEM  template 2 (Books): QKbook.dat missing; QKbook.idx holds 4, above the 0 records of QKbook.dat: "
        "the entry program will not start until rectool check --repair sets it back to 0\n",
        "PROBLEM  .out.csv.4194305.0.new" + left, "PROBLEM  QKaddr.dat.new" + left, "PROBLEM  temp.dat" + left,
        "ok       " + running + ": the scratch file of a program still running\n"})
    EXPECT_NE(o.out.find(line), std::string::npos) << line << o.out;
  EXPECT_EQ(o.out.find("kept.new"), std::string::npos);
  EXPECT_EQ(h.read_file("QKaddr.idx"), " 3 \r\n") << "check alone changes nothing";

  o = run([&](Streams s) { return run_check(h.files, s, true); });
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("repaired template 1 (Address book): QKaddr.dat holds 2 records; QKaddr.idx holds 3, above the 2 "
                       "records of QKaddr.dat: set back to 2\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("repaired temp.dat: a scratch file left by a write that was stopped, removed\n"), std::string::npos);
  EXPECT_EQ(h.read_file("QKaddr.idx"), counter_line(2));
  EXPECT_EQ(h.read_file("QKbook.idx"), counter_line(0));
  for (const char* name : {"QKaddr.dat.new", ".out.csv.4194305.0.new", "temp.dat"}) EXPECT_FALSE(h.exists(name)) << name;
  EXPECT_TRUE(h.exists(running));
  EXPECT_TRUE(std::filesystem::is_directory(h.dir() / "kept.new"));
  EXPECT_EQ(check().status, 0);
}

// rectool check --repair >/dev/full: the counter is set back all the same,
// so the status is "done, but", never the one that says nothing changed.
TEST_F(RectoolCheck, ARepairWhoseReportCannotBeWrittenIsDoneBut) {
  struct FullSink final : TextSink {
    void write(std::string_view) override { fail_errno(ENOSPC, "cannot write to standard output"); }
  };
  h.write_file("template.idx", "1\r\n");
  h.write_file("QKaddr.dat", record_bytes("a"));
  h.write_file("QKaddr.idx", " 3 \r\n");
  h.write_file("temp.dat", "partial");
  FullSink full;
  StringSink notices;
  int status = 0;
  try {
    status = run_check(h.files, Streams{full, notices}, true);
  } catch (const Failure& f) {
    status = status_of_failure(std::current_exception());
    EXPECT_NE(std::string(f.what()).find("check --repair made its repairs, but cannot write to standard output"),
              std::string::npos)
        << f.what();
  }
  EXPECT_EQ(status, kDoneButStatus);
  EXPECT_EQ(h.read_file("QKaddr.idx"), counter_line(1));
  EXPECT_FALSE(h.exists("temp.dat")) << "every repair is made before the report is written";
}

}  // namespace
