// rectool's files in the hands of the programs people already use: khard
// and sqlite3 from Debian's packages, each with settings of its own in the
// test's directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rectool_binary.hpp"
#include "record/record.hpp"

namespace fs = std::filesystem;
using rec::e2e::RectoolBinary;
using rec::e2e::slurp;
using rec::e2e::spill;
using rec::e2e::ToolRun;

namespace {

// A record of the address book: the keyword, then field k at fields[k - 1].
std::string address_card(const std::string& keyword, const std::vector<std::string>& fields) {
  // The record starts as blanks, so a slot not given reads as empty. Each replace below takes out
  // as many bytes as it puts in, which keeps the length at rec::kRecordSize; a text longer than
  // its slot would run on into the next one.
  std::string r(rec::kRecordSize, ' ');
  r.replace(0, keyword.size(), keyword);
  // fields[0] goes to slot 1, as slot 0 is the keyword: for "Lee, Ann" below, "111" is fields[4]
  // and lands in slot 5. An empty string replaces no bytes and leaves the blanks.
  for (size_t k = 0; k < fields.size(); ++k)
    r.replace(static_cast<size_t>(rec::Record::slot_offset(static_cast<int>(k) + 1)), fields[k].size(), fields[k]);
  return r;
}

// The lines of a listing, in no order: khard sorts by the locale's collation.
std::multiset<std::string> lines_of(const std::string& text) {
  // A multiset keeps duplicates, so a card listed twice fails the comparison where a set would
  // hide it.
  std::multiset<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// Adds khard to the rectool fixture; both run in the test's own directory, so each finds the
// other's files there.
class RectoolClients : public RectoolBinary {
 protected:
  // khard with an address book at vdir and nothing else of the user's.
  ToolRun khard(std::vector<std::string> args) {
    const fs::path config = dir / ".config" / "khard" / "khard.conf";
    // Written at a test's first call and reused by its later ones; the directory is new for each
    // test.
    if (!fs::exists(config)) {
      fs::create_directories(config.parent_path());
      // The book's name, recmenu, is the last column of "list" and the argument of "new -a".
      // /bin/false exits at once, so a khard command that opens an editor fails instead of waiting
      // for a user.
      spill(config, "[addressbooks]\n[[recmenu]]\npath = " + (dir / "vdir").string() +
                        "\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n");
    }
    args.insert(args.begin(), {"-c", config.string()});
    return client("/usr/bin/khard", args);
  }
};

TEST_F(RectoolClients, KhardListsEveryCardOfAVdirExportWithItsTelephonesAndEmail) {
  spill(dir / "QKaddr.dat",
        address_card("Lee, Ann", {"Ann", "Lee", "", "", "111", "222", "", "", "ann@example.org"}) +
            address_card("M\x81ller", {"J\x81rgen", "M\x81ller", "", "", "+49 30 1", "", "", "", "j@example.de"}) +
            address_card("Smith", {"Bob", "Smith", "", "", "", "333"}) + address_card("Smith", {"Carol", "Smith"}));
  const ToolRun exported = rectool({"-t", "1", "export", "--vdir", "vdir"});
  ASSERT_EQ(exported.status, 0) << exported.err;

  const ToolRun listed = khard({"list", "--parsable"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // The first column carries the template number and the keyword, with the comma and the space
  // written as _2C and _20. The second Smith gets -2, which keeps the two apart. Byte \x81 shows
  // as _81 there but as a real letter in the name.
  EXPECT_EQ(lines_of(listed.out), (std::multiset<std::string>{"recmenu-1-Lee_2C_20Ann\tAnn Lee\trecmenu",
                                                              "recmenu-1-M_81ller\tJ\u00fcrgen M\u00fcller\trecmenu",
                                                              "recmenu-1-Smith\tBob Smith\trecmenu",
                                                              "recmenu-1-Smith-2\tCarol Smith\trecmenu"}));
  EXPECT_EQ(listed.err.find("UID"), std::string::npos) << listed.err;
  const ToolRun phones = khard({"phone", "--parsable"});
  // Slot 5 comes out as a home number and slot 6 as a work number; Carol has neither, so no line
  // is hers.
  EXPECT_EQ(lines_of(phones.out), (std::multiset<std::string>{"111\tAnn Lee\thome, voice", "222\tAnn Lee\twork, voice",
                                                              "+49 30 1\tJ\u00fcrgen M\u00fcller\thome, voice",
                                                              "333\tBob Smith\twork, voice"}));
  const ToolRun emails = khard({"email", "--parsable"});
  EXPECT_NE(emails.out.find("ann@example.org\tAnn Lee\t"), std::string::npos) << emails.out;
  EXPECT_NE(emails.out.find("j@example.de\tJ\u00fcrgen M\u00fcller\t"), std::string::npos) << emails.out;
}

// Field k of record n of a record file (0 the keyword), its padding trimmed.
std::string field_of(const std::string& file, long n, int k) {
  // Records count from 1, so record 1 starts at offset 0 and record 2 one rec::kRecordSize
  // further. The keyword of a record just past the end reads as empty, since substr accepts a
  // position equal to the size; beyond that it throws.
  const size_t at = static_cast<size_t>((n - 1) * rec::kRecordSize + rec::Record::slot_offset(k));
  std::string text = file.substr(at, static_cast<size_t>(rec::Record::slot_width(k)));
  // For a slot of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(RectoolClients, ACardKhardMakesComesInWithEveryTelephoneAndAddressUnderItsCaption) {
  // Nothing is exported in this test, so the directory khard's settings point at is made by hand.
  fs::create_directories(dir / "vdir");
  spill(dir / "ann.yaml",
        "First name: Ann\nLast name: Lee\nOrganisation: Acme\nTitle: Boss\n"
        "Phone:\n    cell: \"111\"\n    home: \"222\"\n    work: \"333\"\n"
        "Email:\n    home: ann@example.org\n"
        "Address:\n    home:\n        Extended: Flat 2\n        Street: 1 High St\n        Code: LS1 1AA\n"
        "        City: Leeds\n        Country: UK\n    work:\n        Street: 5 Mill Rd\n        City: York\n"
        "Note: first line\n");
  const ToolRun made = khard({"new", "-a", "recmenu", "-i", "ann.yaml"});
  ASSERT_EQ(made.status, 0) << made.err;
  const ToolRun imported = rectool({"-t", "1", "import", "vdir"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::string records = slurp(dir / "QKaddr.dat");
  // field_of reads at fixed offsets, so the test stops here unless exactly one record was written.
  ASSERT_EQ(records.size(), rec::kRecordSize);
  // Field 10 joins Extended and Street, and 11 the code, city and country; the work address has no
  // code or country, so 13 is the city alone. Fields 7 and 8 must be empty: the cell number is not
  // to slip in under another caption.
  const std::vector<std::pair<int, std::string>> fields = {
      {0, "Ann Lee"}, {1, "Ann"}, {2, "Lee"}, {3, "Boss"}, {4, "Acme"}, {5, "222"}, {6, "333"}, {7, ""}, {8, ""},
      {9, "ann@example.org"}, {10, "Flat 2, 1 High St"}, {11, "LS1 1AA Leeds, UK"}, {12, "5 Mill Rd"},
      {13, "York"}, {16, "first line"}};
  for (const auto& [k, text] : fields) EXPECT_EQ(field_of(records, 1, k), text) << "field " << k;
  // The cell number has no field left, and khard's revision none at all.
  EXPECT_NE(imported.err.find(": card 1: dropped TEL: no field left for it on this card\n"), std::string::npos)
      << imported.err;
  EXPECT_NE(imported.err.find(": card 1: dropped REV\n"), std::string::npos) << imported.err;
  EXPECT_EQ(imported.err.find("UID"), std::string::npos) << imported.err;
}

TEST_F(RectoolClients, CardsInTheStylesOfPhonesComeInWithEveryTelephoneAndAddressUnderItsCaption) {
  // 2.1 with quoted-printable and bare types, 3.0 with groups, 4.0 with
  // quoted types; the cell first, as phones write it.
  spill(dir / "phones.vcard",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
        "TEL;CELL;PREF:+49 170 1\r\nTEL;HOME;VOICE:+49 30 2\r\nTEL;WORK:+49 30 3\r\nTEL;WORK;FAX:+49 30 4\r\n"
        "ADR;WORK;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 5;Berlin;;10115;Germany\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nitem1.TEL;TYPE=CELL:07700 1\r\n"
        "item2.TEL;TYPE=HOME:0113 2\r\nitem3.TEL;TYPE=WORK:0113 3\r\nitem1.X-ABLabel:mobile\r\n"
        "item4.ADR;TYPE=HOME:;;1 High St;Leeds;;LS1 1AA;UK\r\nitem5.EMAIL;TYPE=INTERNET:ann@example.org\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo Ek\r\nN:Ek;Bo;;;\r\nTEL;TYPE=\"cell,voice\";VALUE=uri:tel:+46-70-1\r\n"
        "TEL;TYPE=\"work,voice\";VALUE=uri:tel:+46-8-3\r\nTEL;TYPE=home;VALUE=uri:tel:+46-8-2\r\n"
        "ADR;TYPE=home:;Lgh 1101;Storgatan 1;Stockholm;;111 22;Sweden\r\nEND:VCARD\r\n");
  const ToolRun imported = rectool({"-t", "1", "import", "phones.vcard"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::string records = slurp(dir / "QKaddr.dat");
  // The cell number, first in each card, must not take the home or work field. The tel: of a 4.0
  // value is cut off. "Hauptstra\xE1" and "e 5" are separate literals because the hex escape would
  // swallow the e as one more digit.
  const struct {
    long record;
    int field;
    std::string text;
  } expected[] = {
      {1, 2, "M\x81ller"}, {1, 5, "+49 30 2"}, {1, 6, "+49 30 3"}, {1, 8, "+49 30 4"},
      {1, 12, "Hauptstra\xE1" "e 5"}, {1, 13, "10115 Berlin, Germany"},
      {2, 5, "0113 2"}, {2, 6, "0113 3"}, {2, 9, "ann@example.org"}, {2, 10, "1 High St"}, {2, 11, "LS1 1AA Leeds, UK"},
      {3, 5, "+46-8-2"}, {3, 6, "+46-8-3"}, {3, 10, "Lgh 1101, Storgatan 1"}, {3, 11, "111 22 Stockholm, Sweden"},
  };
  for (const auto& e : expected) EXPECT_EQ(field_of(records, e.record, e.field), e.text) << e.record << ":" << e.field;
}

TEST_F(RectoolClients, Sqlite3ReadsTheCsvExportAndWritesOneWithLinesInACellThatComesBack) {
  // The comma and the quotes in the company make the export quote the cell and double the quotes
  // inside it.
  spill(dir / "QKaddr.dat", address_card("Lee, Ann", {"Ann", "Lee", "", "\"Q\", Ltd", "111"}));
  ASSERT_EQ(rectool({"-t", "1", "export", "-o", "out.csv"}).status, 0);
  // .import creates the table with the header row as its column names, so the captions, colon
  // included, can be selected.
  const ToolRun read = client("/usr/bin/sqlite3", {":memory:", ".import --csv out.csv cards",
                                                   "select keyword, \"Company:\", \"Home telephone number:\" from cards"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "Lee, Ann|\"Q\", Ltd|111\n");

  // sqlite3 writes the rows back, a note of three lines among them.
  const ToolRun written = client(
      "/usr/bin/sqlite3", {"db", ".import --csv out.csv cards",
                           "update cards set keyword = 'Ek', \"Note:\" = 'one' || char(10) || 'two' || char(13, 10) || 'three'",
                           ".headers on", ".mode csv", ".once back.csv", "select * from cards"});
  ASSERT_EQ(written.status, 0) << written.err;
  // QKaddr.dat still holds the first record and import appends, so the row that comes back is
  // record 2.
  const ToolRun imported = rectool({"-t", "1", "import", "back.csv"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::string records = slurp(dir / "QKaddr.dat");
  EXPECT_EQ(field_of(records, 2, 0), "Ek");
  EXPECT_EQ(field_of(records, 2, 4), "\"Q\", Ltd");
  // A bare line feed and a carriage return with line feed each count as one break, so the three
  // lines fill 16 to 18 with no blank field between.
  EXPECT_EQ(field_of(records, 2, 16), "one");
  EXPECT_EQ(field_of(records, 2, 17), "two");
  EXPECT_EQ(field_of(records, 2, 18), "three");
}

}  // namespace
