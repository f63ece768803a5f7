/*
 * Checks the export of record files to vCards and the import of vCards into record files, for the
 * templates that have a mapping. Some tests take records out and in again and demand the same
 * bytes; others compare an export, or the fields an import filled, with text written by hand. What
 * an import drops, cuts or puts into a substitute field is told in notices with file and line, so
 * tests of such input check fields and notices together. An error, by contrast, has to leave the
 * record file as it was. UIDs get tests of their own, because the file names in a vdir rest on
 * them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "rectool_fixture.hpp"
#include "record/record.hpp"
#include "rectool/formats/vcard_lines.hpp"

using namespace rec;
using namespace rec::tool;
using namespace rec::tool::test;
using rec::test::record_bytes;

namespace {

// Meant for templates 1, 7, 8 and 10; another number would fall through to QKmembr.dat.
const char* file_of(int t) { return t == 1 ? "QKaddr.dat" : t == 7 ? "QKvend.dat" : t == 8 ? "QKcust.dat" : "QKmembr.dat"; }

class RectoolVcard : public ToolDir {
 protected:
  Outcome export_vcard(int t) {
    // With an empty output name and no vdir the cards arrive in the outcome's out.
    return run([&](Streams s) { return run_export(h.files, t, DataFormat::vcard, "", s); });
  }
  // The name given here is the one that notices and errors begin with.
  Outcome import_vcard(int t, const std::string& text) { return import_text("in.vcf", text, t); }
  // Field k (0 the keyword) of record n, trailing blanks trimmed.
  std::string slot(int t, long n, int k) {
    // Records count from 1, so record n begins (n - 1) * kRecordSize bytes into the file.
    const std::string bytes = h.read_file(file_of(t)).substr(static_cast<size_t>((n - 1) * kRecordSize), kRecordSize);
    std::string s = bytes.substr(static_cast<size_t>(Record::slot_offset(k)), static_cast<size_t>(Record::slot_width(k)));
    // In a blank field find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an
    // empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  struct Slot {
    long record;
    int k;
    std::string text;
  };
  // Each slot of template t's records holds its text.
  void expect_slots(int t, const std::vector<Slot>& slots) {
    for (const Slot& s : slots) EXPECT_EQ(slot(t, s.record, s.k), s.text) << "record " << s.record << ", slot " << s.k;
  }
};

// Lets cards be written below with plain line ends. Text that already has CR LF would get a second
// CR.
std::string crlf(const std::string& lf_text) {
  std::string out;
  for (char c : lf_text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Records as the programs write them: any byte but zero, blank-padded.
std::string random_records(std::mt19937& random, int count) {
  std::string out;
  for (int r = 0; r < count; ++r) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const int width = Record::slot_width(slot);
      // About a quarter of the slots are left empty outright; the others get a length from 0 to
      // the full width of the slot.
      const int length = static_cast<int>(random() % 4) == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(width + 1));
      std::string text;
      // About a third of the characters are blanks, so they occur inside a text and at both its
      // ends; the others are 1 to 255. Blanks at the end merge with the padding and cannot be told
      // from it afterwards.
      for (int i = 0; i < length; ++i)
        text += static_cast<char>(random() % 3 == 0 ? ' ' : 1 + random() % 255);
      text.resize(static_cast<size_t>(width), ' ');
      out += text;
    }
  }
  return out;
}

TEST_F(RectoolVcard, EveryRecordComesBackTheSameFromAnEmptyDirectory) {
  // With a fixed seed mt19937 yields the same numbers on each run, so a failure can be repeated.
  std::mt19937 random(15);
  for (const int t : {1, 7, 8, 10}) {
    std::string records = random_records(random, 200);
    // The corners: all blank, and every field full.
    records += record_bytes("");
    std::string full(kRecordSize, 'x');
    records += full;
    // Texts that read like tel: URIs, in a telephone field or any other.
    records += record_bytes("tel:keyword", std::vector<std::string>(23, "Tel:+44 1234"));
    h.write_file(file_of(t), records);
    const Outcome out = export_vcard(t);
    ASSERT_FALSE(out.failed()) << out.error;
    // With the old file gone, the comparison below sees what the import wrote and not the bytes
    // that were exported.
    std::filesystem::remove(h.dir() / file_of(t));
    const Outcome in = import_vcard(t, out.out);
    ASSERT_FALSE(in.failed()) << "template " << t << ": " << in.error;
    // A value that was cut, dropped or moved to another field would be told here, so silence is
    // part of a faithful round trip.
    EXPECT_EQ(in.notices, "") << "template " << t;
    EXPECT_EQ(h.read_file(file_of(t)), records) << "template " << t;
  }
}

TEST_F(RectoolVcard, TheWriterKeepsToRfc6350) {
  std::mt19937 random(6350);
  h.write_file("QKaddr.dat", random_records(random, 300));
  const std::string text = export_vcard(1).out;
  // The first pass walks the raw text, one physical line at a time, for line ends, length and
  // folding. The limit of 75 counts octets and leaves out the CR LF.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    const std::string line = text.substr(at, end - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_LE(line.size(), 75u) << line;
    // A fold never falls inside a character.
    if (line.starts_with(" ")) {
      // A byte of the form 10xxxxxx right after the fold's blank would be the rest of a character
      // begun on the line before.
      EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << line;
    }
    at = end + 2;
  }
  // The second pass goes through the reader, which joins folded lines, and looks at the order of
  // properties and their structure.
  ContentLineReader lines(text, "out");
  ContentLine p;
  std::string previous;
  int cards = 0;
  while (lines.next(p)) {
    if (previous == "BEGIN") {
      EXPECT_EQ(p.name + ":" + std::string(p.value), "VERSION:4.0");
      ++cards;
    }
    // The random texts can hold semicolons too. One written without its backslash would split the
    // value further and push the count above 5 for N or 7 for ADR.
    const size_t components = vcard_components(p.value).size();
    if (p.name == "N") {
      EXPECT_EQ(components, 5u);
    } else if (p.name == "ADR") {
      EXPECT_EQ(components, 7u);
    }
    previous = p.name;
  }
  EXPECT_EQ(cards, 300);
}

TEST_F(RectoolVcard, ACardAsWritten) {
  // The keyword differs from the name, so the card carries both: FN is made from fields 1 and 2,
  // and the keyword has a property of its own from which an import can restore it.
  std::string r = record_bytes("Doe, John", {"John", "Doe", "", "Smith; Sons", "555-1234", "", "", "", "", "1 High St", "Leeds"});
  // The note: a character of three octets across the 75-octet line end.
  r.replace(25 + 40 * 15, 40, std::string(40, 'n'));
  // Byte 0xCD becomes U+2550, three octets long. Before it the line holds 24 octets up to the
  // colon, 40 n, 2 for the escaped line end and 8 m, 74 in all. The character would end at 77, so
  // it moves behind the fold whole.
  r.replace(25 + 40 * 16, 40, std::string(8, 'm') + "\xCD" + std::string(31, ' '));
  h.write_file("QKaddr.dat", r);
  const Outcome o = export_vcard(1);
  ASSERT_FALSE(o.failed()) << o.error;
  // Fields 10 and 11 form one street value with an escaped line end between them, as 16 and 17
  // form one note. In the UID the comma and the blank of the keyword are written _2C and _20.
  EXPECT_EQ(o.out, crlf("BEGIN:VCARD\n"
                        "VERSION:4.0\n"
                        "UID:recmenu-1-Doe_2C_20John\n"
                        "FN:John Doe\n"
                        "N:Doe;John;;;\n"
                        "X-RECMENU-KEYWORD:Doe\\, John\n"
                        "ORG;X-RECMENU-FIELD=4:Smith\\; Sons\n"
                        "TEL;TYPE=home,voice;X-RECMENU-FIELD=5:555-1234\n"
                        "ADR;TYPE=home;X-RECMENU-FIELD=10:;;1 High St\\nLeeds;;;;\n"
                        "NOTE;X-RECMENU-FIELD=16:" + std::string(40, 'n') + "\\n" + std::string(8, 'm') + "\n"
                        " \u2550\n"
                        "END:VCARD\n"));
}

// The UIDs of an export, in card order.
std::vector<std::string> uids_of(const std::string& cards) {
  std::vector<std::string> uids;
  ContentLineReader lines(cards, "out");
  ContentLine p;
  while (lines.next(p))
    if (p.name == "UID") uids.emplace_back(p.value);
  return uids;
}

TEST_F(RectoolVcard, AUidStaysWithItsKeywordAndIsUniqueInTheFile) {
  const std::string smith = record_bytes("Smith", {"Ann"}), doe = record_bytes("Doe", {"Jo"});
  const std::string smith2 = record_bytes("Smith", {"Bob"}), lee = record_bytes("Lee");
  // Keywords an encoding could confuse: a count, a blank, a byte beyond ASCII, a zero byte.
  const std::string odd = record_bytes("A-2") + record_bytes("A") + record_bytes("A") + record_bytes("A 2") +
                          record_bytes("Caf\x82") + record_bytes(std::string("x\0y", 3));
  h.write_file("QKaddr.dat", smith + doe + smith2 + lee + odd);
  const std::vector<std::string> first = uids_of(export_vcard(1).out);
  // The second record with a keyword gets -2. A hyphen that belongs to the keyword is written _2D,
  // so the keyword "A-2" gives A_2D2 and cannot clash with the second "A". The hex digits are
  // those of the byte in the record file, which is why \x82 gives _82 and a zero byte _00.
  EXPECT_EQ(first, (std::vector<std::string>{"recmenu-1-Smith", "recmenu-1-Doe", "recmenu-1-Smith-2", "recmenu-1-Lee",
                                             "recmenu-1-A_2D2", "recmenu-1-A", "recmenu-1-A-2", "recmenu-1-A_202",
                                             "recmenu-1-Caf_82", "recmenu-1-x_00y"}));
  for (const std::string& uid : first)
    EXPECT_EQ(uid.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"), std::string::npos);

  // Sorted, Lee deleted, Doe's name edited: every other card keeps its UID.
  h.write_file("QKaddr.dat", record_bytes("Doe", {"Joan"}) + smith + smith2);
  // The number follows the order among records of one keyword, not the place in the file. Other
  // fields play no part in it, so Joan keeps the UID that Jo had.
  EXPECT_EQ(uids_of(export_vcard(1).out), (std::vector<std::string>{"recmenu-1-Doe", "recmenu-1-Smith", "recmenu-1-Smith-2"}));
  // An edited keyword is a new card; --match leaves the others' counts alone.
  h.write_file("QKaddr.dat", smith + record_bytes("Dough") + smith2);
  // Records that --match leaves out are still counted, or Bob's card would come out as
  // recmenu-1-Smith and be taken for Ann's.
  const Outcome matched = run([&](Streams s) { return run_export(h.files, 1, DataFormat::vcard, "", s, "Bob"); });
  EXPECT_EQ(uids_of(matched.out), (std::vector<std::string>{"recmenu-1-Smith-2"}));
  EXPECT_EQ(uids_of(export_vcard(1).out)[1], "recmenu-1-Dough");
}

TEST_F(RectoolVcard, AVdirHoldsACardAFileAndOnlyOurOldCardsAreRemoved) {
  const std::filesystem::path vdir = h.dir() / "cards";
  // The match is passed on as given, and without one the whole file is exported. The empty output
  // name stays, as the cards go to the vdir.
  auto export_vdir = [&](const std::optional<std::string>& match = std::nullopt) {
    return run([&](Streams s) { return run_export(h.files, 1, DataFormat::vcard, "", s, match, false, vdir.string()); });
  };
  auto names = [&] {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(vdir)) out.insert(e.path().filename().string());
    return out;
  };
  // Two files that exist at the same time on one file system differ in inode number, so a card
  // replaced by a newly written file would show another one.
  auto inode = [&](const std::string& name) {
    struct stat st {};
    ::stat((vdir / name).c_str(), &st);
    return st.st_ino;
  };
  h.write_file("QKaddr.dat", record_bytes("Smith", {"Ann"}) + record_bytes("Doe") + record_bytes("Smith"));
  Outcome o = export_vdir();
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(o.out, vdir.string() + ": 3 cards written, 0 unchanged, 0 removed\n");
  EXPECT_EQ(names(), (std::set<std::string>{"recmenu-1-Smith.vcf", "recmenu-1-Doe.vcf", "recmenu-1-Smith-2.vcf"}));
  std::string whole;
  // Joined in record order, the files in the vdir must equal the export to a single stream, so
  // both ways write the same cards.
  for (const char* name : {"recmenu-1-Smith.vcf", "recmenu-1-Doe.vcf", "recmenu-1-Smith-2.vcf"})
    whole += h.read_file("cards/" + std::string(name));
  EXPECT_EQ(whole, export_vcard(1).out);

  // Cards of others: another program's, another template's, a directory
  // and a link under our prefix.
  h.write_file("cards/theirs.vcf", "BEGIN:VCARD\r\nEND:VCARD\r\n");
  h.write_file("cards/recmenu-7-Acme.vcf", "kept");
  // This folder and the link below bear names that a card of template 1 could have, but neither is
  // a plain file, so the clean-up has to leave them.
  std::filesystem::create_directory(vdir / "recmenu-1-Dir.vcf");
  std::filesystem::create_symlink("theirs.vcf", vdir / "recmenu-1-Link.vcf");
  const auto doe = inode("recmenu-1-Doe.vcf");
  // Ann's card changes, Doe's does not, the second Smith is gone.
  h.write_file("QKaddr.dat", record_bytes("Smith", {"Anne"}) + record_bytes("Doe"));
  o = export_vdir();
  // Smith's card is written, Doe's is unchanged, and Smith-2 is removed because no record yields
  // that UID any longer. The four foreign entries are not counted.
  EXPECT_EQ(o.out, vdir.string() + ": 1 cards written, 1 unchanged, 1 removed\n");
  EXPECT_EQ(inode("recmenu-1-Doe.vcf"), doe) << "an unchanged card is not written again";
  EXPECT_EQ(names(), (std::set<std::string>{"recmenu-1-Smith.vcf", "recmenu-1-Doe.vcf", "theirs.vcf", "recmenu-7-Acme.vcf",
                                            "recmenu-1-Dir.vcf", "recmenu-1-Link.vcf"}));
  EXPECT_NE(h.read_file("cards/recmenu-1-Smith.vcf").find("Anne"), std::string::npos);
  // A card --match leaves out is still in the file, so stays.
  o = export_vdir("Doe");
  EXPECT_EQ(o.out, vdir.string() + ": 0 cards written, 1 unchanged, 0 removed\n");
  EXPECT_TRUE(std::filesystem::exists(vdir / "recmenu-1-Smith.vcf"));

  h.write_file("plain", "");
  const Outcome not_a_directory =
      run([&](Streams s) { return run_export(h.files, 1, DataFormat::vcard, "", s, std::nullopt, false, (h.dir() / "plain").string()); });
  // A path that exists but is no directory is refused with status 2.
  EXPECT_EQ(not_a_directory.status, 2);
  const Outcome csv =
      run([&](Streams s) { return run_export(h.files, 1, DataFormat::csv, "", s, std::nullopt, false, vdir.string()); });
  EXPECT_EQ(csv.error, "--vdir writes vCards: leave out --format or give --format vcard");
}

TEST_F(RectoolVcard, CardsOfOtherProgramsFindTheirFieldsAndWhatIsLeftOutIsTold) {
  // Made by hand after the examples of RFC 6350 (4.0) and RFC 2426 (3.0),
  // and as phones write 2.1: quoted-printable, character sets, groups.
  const std::string rfc6350 = crlf(
      "BEGIN:VCARD\n"
      "VERSION:4.0\n"
      "FN:Simon Perreault\n"
      "N:Perreault;Simon;;;ing. jr,M.Sc.\n"
      "BDAY:--0203\n"
      "GENDER:M\n"
      "ORG;TYPE=work:Viagenie\n"
      "ADR;TYPE=work:;Suite D2-630;2875 Laurier;\n"
      " Quebec;QC;G1V 2M2;Canada\n"
      "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;ext=102\n"
      "TEL;VALUE=uri;TYPE=\"work,cell,voice,video,text\":tel:+1-418-262-6501\n"
      "EMAIL;TYPE=work:simon.perreault@viagenie.ca\n"
      "GEO;TYPE=work:geo:46.772673,-71.282945\n"
      "URL;TYPE=home:http://nomis80.org\n"
      "END:VCARD\n");
  // In version 2.1 a quoted-printable line that ends in = goes on in the next one, and there the
  // blank before "two fields" belongs to the text instead of marking a fold.
  const std::string phone = crlf(
      "BEGIN:VCARD\n"
      "VERSION:2.1\n"
      "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen;;Dr.;\n"
      "FN;CHARSET=ISO-8859-1:J\xFCrgen M\xFCller\n"
      "TEL;HOME;FAX:+49 30 7654321\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE:Erste Zeile=0D=0AThe second line is long enough to need=\n"
      " two fields\n"
      "item1.EMAIL;type=INTERNET:j@example.de\n"
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:\n"
      " /9j/4AAQSkZJRgABAQ\n"
      " AAAQABAAD\n"
      "\n"
      "END:VCARD\n");
  Outcome o = import_vcard(1, rfc6350 + phone);
  ASSERT_FALSE(o.failed()) << o.error;
  // The first TEL is work and voice and takes field 6; the second, work and cell, finds that field
  // taken and goes to 5. The umlaut comes once as =FC and once as a raw byte, and both end as
  // 0x81. The note is parted at its own line end and then wrapped between words: "need" ends at
  // character 38, and "two" would pass 40.
  expect_slots(1, {
      {1, 0, "Simon Perreault"},
      {1, 1, "Simon"},
      {1, 2, "Perreault, ing. jr M.Sc."},
      {1, 4, "Viagenie"},
      {1, 6, "+1-418-656-9254;ext=102"},
      {1, 5, "+1-418-262-6501"},  // the only telephone field left
      {1, 9, "simon.perreault@viagenie.ca"},
      {1, 12, "Suite D2-630, 2875 Laurier"},
      {1, 13, "G1V 2M2 Quebec, QC, Canada"},
      {2, 0, "J\x81rgen M\x81ller"},
      {2, 1, "Dr. J\x81rgen"},
      {2, 2, "M\x81ller"},
      {2, 7, "+49 30 7654321"},
      {2, 9, "j@example.de"},
      {2, 16, "Erste Zeile"},
      {2, 17, "The second line is long enough to need"},
      {2, 18, "two fields"},
  });
  EXPECT_EQ(o.notices,
            "in.vcf:5: card 1: dropped BDAY\n"
            "in.vcf:6: card 1: dropped GENDER\n"
            "in.vcf:11: card 1: TEL;TYPE=work,cell,voice,video,text put in field 5 (Home telephone number:), the free "
            "field nearest its type\n"
            "in.vcf:13: card 1: dropped GEO\n"
            "in.vcf:14: card 1: dropped URL\n"
            "in.vcf:24: card 2: dropped PHOTO\n");

  // The same cards where fewer fields wait for them.
  o = import_vcard(7, rfc6350);
  ASSERT_FALSE(o.failed()) << o.error;
  // Template 7 takes neither a personal name nor an e-mail address, so N and EMAIL are dropped,
  // while both telephones find a field.
  expect_slots(7, {
      {1, 3, "Viagenie"},
      {1, 6, "Suite D2-630, 2875 Laurier"},
      {1, 7, "G1V 2M2 Quebec, QC, Canada"},
      {1, 8, "+1-418-656-9254;ext=102"},
      {1, 9, "+1-418-262-6501"},
  });
  EXPECT_NE(o.notices.find("in.vcf:4: card 1: dropped N\n"), std::string::npos) << o.notices;
  EXPECT_NE(o.notices.find("in.vcf:12: card 1: dropped EMAIL\n"), std::string::npos) << o.notices;
}

// Each telephone and address goes where its type says, whatever the order;
// the rest to a free field of its kind, told; an address's parts on two lines.
TEST_F(RectoolVcard, PropertiesArePlacedByTheirTypesAcrossTheWholeCard) {
  const std::string dropped_tel = "dropped TEL: no field left for it on this card";
  // The first three cases hold the same telephones in different orders and must end alike: home
  // and work take fields 5 and 6, and cell is dropped because no field is left. Handing out fields
  // in line order would give cell a field in all three but the last. In the last case of the list
  // the locality line is 63 characters long, so 40 are kept in field 11 and 23 left out.
  const struct {
    std::vector<std::string> lines;
    std::map<int, std::string> fields;  // the fields 5 to 13 that are not empty
    std::vector<std::string> notices;   // without "in.vcf:LINE: card 1: "
  } cases[] = {
      {{"TEL;TYPE=cell:111", "TEL;TYPE=home:222", "TEL;TYPE=work:333"}, {{5, "222"}, {6, "333"}}, {dropped_tel}},
      {{"TEL;TYPE=work:333", "TEL;TYPE=cell:111", "TEL;TYPE=home:222"}, {{5, "222"}, {6, "333"}}, {dropped_tel}},
      {{"TEL;TYPE=home:222", "TEL;TYPE=work:333", "TEL;TYPE=cell:111"}, {{5, "222"}, {6, "333"}}, {dropped_tel}},
      {{"TEL;CELL:111", "TEL;WORK:333"}, {{5, "111"}, {6, "333"}},
       {"TEL;TYPE=cell put in field 5 (Home telephone number:), the free field nearest its type"}},
      {{"TEL:555", "TEL;TYPE=home,fax:7", "TEL;TYPE=fax:8"}, {{5, "555"}, {7, "7"}, {8, "8"}},
       {"TEL put in field 5 (Home telephone number:), the free field nearest its type",
        "TEL;TYPE=fax put in field 8 (Work facsimile number:), the free field nearest its type"}},
      {{"ADR:;;Other St 1;;;;", "ADR;TYPE=home:;;Home St 2;;;;", "ADR;TYPE=work:;;Work St 3;;;;"},
       {{10, "Home St 2"}, {12, "Work St 3"}}, {"dropped ADR: no field left for it on this card"}},
      {{"ADR;TYPE=home:PO Box 7;Flat 2;1 High St;Leeds;W Yorks;LS1 1AA;UK"},
       {{10, "PO Box 7, Flat 2, 1 High St"}, {11, "LS1 1AA Leeds, W Yorks, UK"}}, {}},
      {{"ADR;TYPE=work:;;1 High St;Leeds;;LS1;"}, {{12, "1 High St"}, {13, "LS1 Leeds"}}, {}},
      {{"ADR;TYPE=home:;;;Leeds;;;"}, {{10, "Leeds"}}, {}},
      {{"ADR;TYPE=home:;;1 High St;Llanfairpwllgwyngyll;Isle of Anglesey;LL61 5UJ;United Kingdom"},
       {{10, "1 High St"}, {11, "LL61 5UJ Llanfairpwllgwyngyll, Isle of A"}},
       {"ADR cut to 40 characters for field 11; 23 left out"}},
  };
  for (const auto& c : cases) {
    std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\n";
    for (const std::string& line : c.lines) card += line + "\r\n";
    // The loop below reads record 1, so the card has to be the first in the file.
    std::filesystem::remove(h.dir() / "QKaddr.dat");
    const Outcome o = import_vcard(1, card + "END:VCARD\r\n");
    ASSERT_FALSE(o.failed()) << o.error;
    // Fields that a case does not list must be blank, so a value that landed in a wrong field, or
    // in two, shows as well.
    for (int k = 5; k <= 13; ++k) {
      const auto want = c.fields.find(k);
      EXPECT_EQ(slot(1, 1, k), want == c.fields.end() ? "" : want->second) << c.lines.front() << ", field " << k;
    }
    std::string notices;
    std::istringstream lines(o.notices);
    // The text "card 1: " is 8 characters long. What follows it is the notice itself, which keeps
    // the cases free of line numbers.
    for (std::string line; std::getline(lines, line);) notices += line.substr(line.find("card 1: ") + 8) + "\n";
    std::string expected;
    for (const std::string& n : c.notices) expected += n + "\n";
    EXPECT_EQ(notices, expected) << c.lines.front();
  }
}

TEST_F(RectoolVcard, ARfc2426CardIntoCustomersWithTheSecondOfTwoValuesDropped) {
  // BEGIN:vCard and types in capitals must be read like the other spellings. The first two
  // telephones fill fields 6 and 7, so the third, typed VOICE alone, has nowhere to go.
  const Outcome o = import_vcard(8, crlf("BEGIN:vCard\n"
                                          "VERSION:3.0\n"
                                          "FN:Frank Dawson\n"
                                          "ORG:Lotus Development Corporation\n"
                                          "ADR;TYPE=WORK,POSTAL,PARCEL:;;6544 Battleford Drive\n"
                                          " ;Raleigh;NC;27613-3502;U.S.A.\n"
                                          "TEL;TYPE=VOICE,MSG,WORK:+1-919-676-9515\n"
                                          "TEL;TYPE=FAX,WORK:+1-919-676-9564\n"
                                          "TEL;TYPE=VOICE:+1-919-676-0000\n"
                                          "TITLE:Director\\, Research and Development\\; and a title too long\n"
                                          "END:vCard\n"));
  ASSERT_FALSE(o.failed()) << o.error;
  expect_slots(8, {
      {1, 0, "Frank Dawson"},
      {1, 3, "Lotus Development Corporation"},
      {1, 4, "6544 Battleford Drive"},
      {1, 5, "27613-3502 Raleigh, NC, U.S.A."},
      {1, 6, "+1-919-676-9515"},
      {1, 7, "+1-919-676-9564"},
  });
  EXPECT_EQ(o.notices,
            "in.vcf:9: card 1: dropped TEL: no field left for it on this card\n"
            "in.vcf:10: card 1: dropped TITLE\n");
}

TEST_F(RectoolVcard, LongValuesAreCutAndToldAndManyCardsAreRead) {
  std::string text;
  for (int i = 0; i < 10000; ++i)
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Card " + std::to_string(i) + "\r\nEND:VCARD\r\n";
  // A note of a megabyte, folded as a writer would fold it.
  std::string note = "NOTE:";
  // A word and its blank take 6 characters, so the loop ends after 174762 words, which are 1048572
  // characters behind "NOTE:".
  for (int i = 0; note.size() < (1 << 20); ++i) note += "word" + std::to_string(i % 10) + " ";
  std::string folded;
  // A continuation line has 74 characters and the blank that marks the fold, which makes the 75
  // octets that a line may have.
  for (size_t at = 0; at < note.size(); at += 74) folded += std::string(at ? " " : "") + note.substr(at, 74) + "\r\n";
  text += "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + std::string(30, 'k') + "\r\nTITLE:" + std::string(45, 't') + "\r\n" +
          folded + "END:VCARD\r\n";
  const Outcome o = import_vcard(1, text);
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(h.read_file("QKaddr.dat").size(), 10001u * kRecordSize);
  EXPECT_EQ(slot(1, 10000, 0), "Card 9999");
  EXPECT_EQ(slot(1, 10001, 0), std::string(25, 'k'));
  EXPECT_EQ(slot(1, 10001, 3), std::string(40, 't'));
  // Six words take 35 characters and a seventh would need 41, so a field of 40 holds six. Fields
  // 16 to 23 take 48 words, 288 characters with their blanks, and 1048572 - 288 = 1048284 are left
  // out. Field 23 gets words 42 to 47, counted from 0, whose digits are 2 to 7.
  expect_slots(1, {
      {10001, 16, "word0 word1 word2 word3 word4 word5"},
      {10001, 23, "word2 word3 word4 word5 word6 word7"},
  });
  // In line order, though the keyword is made from FN at the card's end.
  EXPECT_EQ(o.notices,
            "in.vcf:40003: card 10001: FN cut to 25 characters for the keyword; 5 left out\n"
            "in.vcf:40004: card 10001: TITLE cut to 40 characters for field 3 (Title:); 5 left out\n"
            "in.vcf:40005: card 10001: NOTE cut: 1048284 characters beyond field 16 (Note:) and the fields beneath it left out\n");
}

TEST_F(RectoolVcard, AFoldInsideACharacterIsJoinedWhole) {
  // The fold falls between C3 and A9, the two octets of one character. Lines have to be joined
  // before the text is decoded, or each half would be refused as invalid UTF-8.
  const Outcome o = import_vcard(1, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:x\r\nNOTE:caf\xC3\r\n \xA9\r\nEND:VCARD\r\n");
  ASSERT_FALSE(o.failed()) << o.error;
  EXPECT_EQ(slot(1, 1, 16), "caf\x82");
}

TEST_F(RectoolVcard, ACardThatCannotBeReadIsRefusedWithItsLineAndNothingIsWritten) {
  const std::string old = record_bytes("kept");
  const std::string head = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\n";
  // Each behind a good card of four lines.
  const struct {
    std::string text, error;
  } cases[] = {
      {head, "in.vcf:5: card 2: the card begun here has no END:VCARD"},
      {head + head + "END:VCARD\r\n", "in.vcf:8: card 2: BEGIN:VCARD inside the card begun on line 5, which has no END:VCARD"},
      {"BEGIN:VCARD\r\nVERSION:5.0\r\nEND:VCARD\r\n", "in.vcf:6: card 2: VERSION 5.0 is not one this reader takes (2.1, 3.0 or 4.0)"},
      {head + "TEL;TYPE=\"work,voice:555\r\nEND:VCARD\r\n", "in.vcf:8: a parameter value whose quote is never closed"},
      {head + "NOTE:ok\r\nTITLE:\xE4\xB8\xAD\r\nEND:VCARD\r\n", "in.vcf:9: field 3 (Title:): character 1, '\xE4\xB8\xAD' (U+4E2D), has no code page 437 form"},
      {head + "TITLE:\xFF\r\nEND:VCARD\r\n", "in.vcf:8: field 3 (Title:): character 1 is not valid UTF-8"},
      {head + "TITLE;CHARSET=X-NONE:a\r\nEND:VCARD\r\n", "in.vcf:8: the value is not text in the character set X-NONE, or that set is not known here"},
      {head + "TITLE;CHARSET=\"UTF-8//IGNORE\":a\r\nEND:VCARD\r\n", "in.vcf:8: the value is not text in the character set UTF-8//IGNORE, or that set is not known here"},
      {head + "TITLE;CHARSET=ISO-8859-1:\xA4\r\nEND:VCARD\r\n", "in.vcf:8: field 3 (Title:): character 1, '\xC2\xA4' (U+00A4), has no code page 437 form"},
      {head + "no colon here\r\nEND:VCARD\r\n", "in.vcf:8: a line without the colon that ends a property's name"},
      {"FN:A\r\n", "in.vcf:5: text outside a card, which begins with BEGIN:VCARD"},
  };
  for (const auto& c : cases) {
    h.write_file("QKaddr.dat", old);
    // The first card is good, and still its record may not appear in the file: an error anywhere
    // in the text stops the import before it writes.
    const Outcome o = import_vcard(1, head + "END:VCARD\r\n" + c.text);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.error, c.error);
    // A notice would speak of a card that was not stored, so an error comes without them.
    EXPECT_EQ(o.notices, "");
    EXPECT_EQ(h.read_file("QKaddr.dat"), old);
  }
}

TEST_F(RectoolVcard, ATemplateWithoutAMappingIsRefused) {
  h.write_file("qkbook.dat", record_bytes("book"));
  // Export and import refuse with the same words, and the message lists the templates that have a
  // mapping, so it changes when one is added.
  const std::string error = "template 2 (Books) has no vCard mapping; vCards are written and read for templates 1 "
                            "(Address book), 7 (Vendors), 8 (Customers) and 10 (Club members)";
  EXPECT_EQ(export_vcard(2).error, error);
  const Outcome o = import_vcard(2, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nEND:VCARD\r\n");
  EXPECT_EQ(o.error, error);
  EXPECT_EQ(h.read_file("qkbook.dat"), record_bytes("book"));
}

}  // namespace
