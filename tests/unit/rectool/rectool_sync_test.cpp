/*
 * Runs the two-way sync between a template's record file and a directory of vCard files, and
 * checks what it prints, what it leaves on both sides and what it refuses. A test typically writes
 * records, syncs once so that records and cards are paired, changes either side, then syncs again
 * and compares. The pairing outlives a run in hidden files beside the record file, so later
 * changes are measured from the last sync and the order of steps in a test matters. The fixture's
 * helpers play a phone that edits a card and the record view that saves a record.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "record/catalogue.hpp"
#include "rectool/formats/vcard_mapping.hpp"
#include "rectool/sync/card_sync.hpp"
#include "rectool_fixture.hpp"
#include "storage/record_deletion.hpp"
#include "storage/record_identity.hpp"

namespace fs = std::filesystem;
using namespace rec;
using namespace rec::tool;
using rec::test::record_bytes;

namespace {

// An address card: keyword, given name, family name, home telephone
// (field 5) and a note (field 16).
std::string address(const std::string& keyword, const std::string& tel, const std::string& note = "") {
  // Field k sits at index k - 1, so sixteen entries reach just as far as the note. The keyword is
  // field 1, the given name, as well, so a conflict or a delete can be told by one short name.
  std::vector<std::string> fields(16);
  fields[0] = keyword, fields[1] = "Lee", fields[4] = tel, fields[15] = note;
  return record_bytes(keyword, fields);
}

// Template 1 with QKaddr.dat and the vdir cards, unless a test calls run_sync itself. Records
// count from 1 in save() and delete_record(), but from 0 in the list that records() returns.
class RectoolSync : public rec::tool::test::ToolDir {
 protected:
  // cards() iterates this directory and would throw if it were missing, so it has to exist before
  // the first sync.
  void SetUp() override { fs::create_directory(h.dir() / "cards"); }

  rec::tool::test::Outcome sync(bool dry_run = false) {
    return run([&](Streams s) { return run_sync(h.files, 1, "cards", dry_run, s); });
  }
  // Keyed by file name, so the cards come in name order whatever order the directory yields. The
  // files are read afresh on each call, which lets a test compare before and after.
  std::map<std::string, std::string> cards() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(h.dir() / "cards"))
      out[e.path().filename().string()] = h.read_file("cards/" + e.path().filename().string());
    return out;
  }
  // The card holding text, as a phone would find it.
  std::string card_with(const std::string& text) const {
    // Gives the first match in name order, or an empty string when no card matches, which tests
    // use to show that a card is gone. The text should be found in one card alone: ":111" is
    // narrower than "111", which might turn up elsewhere in a card.
    for (const auto& [name, card] : cards())
      if (card.find(text) != std::string::npos) return name;
    return {};
  }
  // Replaces the first occurrence and leaves the rest of the card as it was. A failed ASSERT
  // leaves this helper but not the test that called it, so the test goes on with the card
  // unedited.
  void edit_card(const std::string& from, const std::string& to) {
    const std::string name = card_with(from);
    ASSERT_FALSE(name.empty()) << from;
    std::string text = h.read_file("cards/" + name);
    text.replace(text.find(from), from.size(), to);
    h.write_file("cards/" + name, text);
  }
  std::vector<std::string> records(const std::string& file = "QKaddr.dat") const {
    std::vector<std::string> out;
    // A missing file counts as empty, as QKaddr.del is until something is deleted. Bytes after the
    // last whole record are passed over.
    const std::string bytes = h.exists(file) ? h.read_file(file) : "";
    for (size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) out.push_back(bytes.substr(at, kRecordSize));
    return out;
  }
  // Everything on both sides, order aside.
  std::vector<std::string> both_sides() const {
    // The prefixes keep a deleted record from passing for a live one once the list is sorted.
    std::vector<std::string> all = records();
    for (const auto& r : records("QKaddr.del")) all.push_back("deleted " + r);
    for (const auto& [name, card] : cards()) {
      // Starting at FN: leaves out the file name and whatever stands above FN, such as the UID of
      // an exported card, so two runs compare equal even if they name a card differently. A card
      // without FN: would make substr throw.
      std::string c = card.substr(card.find("FN:"));
      all.push_back("card " + c.substr(0, c.find("END:VCARD")));
    }
    std::sort(all.begin(), all.end());
    return all;
  }
  // Record n rewritten as the record view saves it.
  void save(long n, const std::string& after) {
    std::string file = h.read_file("QKaddr.dat");
    // The old bytes are copied out before the replacement, because keep_record_identity is given
    // the record both as it was and as it is now. The new text must be exactly kRecordSize long,
    // or the records behind it would shift.
    const std::string before = file.substr(static_cast<size_t>(n - 1) * kRecordSize, kRecordSize);
    file.replace(static_cast<size_t>(n - 1) * kRecordSize, kRecordSize, after);
    h.write_file("QKaddr.dat", file);
    keep_record_identity(h.files, "QKaddr.dat", reinterpret_cast<const unsigned char*>(before.data()),
                         reinterpret_cast<const unsigned char*>(after.data()));
  }
  std::string synced_file(const std::string& text) {
    h.write_file("QKaddr.dat", text);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. From
    // this sync on, records and cards are paired and later changes count as edits.
    EXPECT_EQ(sync().status, 0);
    return h.read_file("QKaddr.dat");
  }
};

// Tests compare the whole output with this line, so a run that also printed a single change would
// fail, whatever its counts say.
const char* kNothing = "synced: 0 added, 0 changed, 0 deleted, 0 conflicts\n";

TEST_F(RectoolSync, EditsArriveAsEditsOfTheSameRecordAndCardThroughSortsAndDeletes) {
  synced_file(address("Ann", "111") + address("Bob", "222") + address("Cy", "333"));
  ASSERT_EQ(cards().size(), 3u);
  // The file name is kept to show later that a new keyword does not move Bob to another card.
  const std::string bobs_card = card_with("222");

  edit_card("TEL;TYPE=home,voice;X-RECMENU-FIELD=5:111", "TEL;TYPE=home,voice;X-RECMENU-FIELD=5:999");
  auto o = sync();
  EXPECT_EQ(o.out, "changed record 1 (Ann) as card " + card_with("999") + " was\nsynced: 0 added, 1 changed, 0 deleted, 0 conflicts\n") << o.error;
  EXPECT_EQ(records()[0], address("Ann", "999"));

  // Sorted the other way round, Cy deleted by our programs, Bob's keyword
  // and note edited by a save.
  h.write_file("QKaddr.dat", address("Cy", "333") + address("Bob", "222") + address("Ann", "999"));
  // After the reordering Cy is record 1. Deleting him moves Bob up to record 1, which is why the
  // save below names that number.
  ASSERT_EQ(delete_record(h.files, "QKaddr.dat", "QKaddr.idx", 1), Deletion::done);
  save(1, address("Robert", "222", "met in May"));
  o = sync();
  EXPECT_NE(o.out.find("changed card " + bobs_card + " as record 1 (Robert) was"), std::string::npos) << o.out << o.error;
  // Ann went from first to last without being edited, and that counts as no change: the change is
  // Bob's and the deletion is Cy's.
  EXPECT_NE(o.out.find("synced: 0 added, 1 changed, 1 deleted, 0 conflicts"), std::string::npos) << o.out;
  EXPECT_EQ(cards().size(), 2u);
  EXPECT_NE(cards()[bobs_card].find("met in May"), std::string::npos);
  // Had the last run not stored Bob's new state, he would be reported as changed once more.
  EXPECT_EQ(sync().out, kNothing);
  EXPECT_NE(check().out.find(".QKaddr.sync syncs it with the vdir " + fs::canonical(h.dir() / "cards").string() + ", 2 cards"),
            std::string::npos) << check().out;
  // The sync's own files are the directory's own: no output takes their place.
  for (const std::string name : {".QKaddr.sync", ".qkaddr.IDS"}) {
    // The second name differs in case from .QKaddr.ids, as it is spelled further down, so the
    // refusal has to hold whatever the case.
    const std::string before = h.read_file(name);
    const auto refused = run([&](Streams s) { return run_export(h.files, 1, DataFormat::csv, name, s); });
    EXPECT_NE(refused.error.find("would take the place of"), std::string::npos) << name;
    EXPECT_EQ(h.read_file(name), before);
  }
}

TEST_F(RectoolSync, DeletesOnEachSideAndNewCardsOnEach) {
  synced_file(address("Ann", "111") + address("Bob", "222"));
  fs::remove(h.dir() / "cards" / card_with("111"));
  h.write_file("cards/new.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nFN:Dee Ray\r\nN:Ray;Dee;;;\r\nEND:VCARD\r\n");
  // Three changes wait for one sync: Ann's card is gone, a phone's card has come in and Eve is
  // appended as record 3.
  h.write_file("QKaddr.dat", h.read_file("QKaddr.dat") + address("Eve", "555"));
  const auto o = sync();
  EXPECT_EQ(o.status, 0) << o.error;
  EXPECT_NE(o.out.find("deleted record 1 (Ann) to QKaddr.del"), std::string::npos) << o.out;
  // Dee becomes record 3, not 4: with Ann's record gone, Bob is 1 and Eve 2 when the new card is
  // added.
  EXPECT_NE(o.out.find("added record 3 (Dee Ray) from card new.vcf"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("added card"), std::string::npos) << o.out;
  EXPECT_EQ(records("QKaddr.del"), std::vector<std::string>{address("Ann", "111")});
  ASSERT_EQ(records().size(), 3u);
  EXPECT_EQ(records()[1], address("Eve", "555"));
  ASSERT_EQ(delete_record(h.files, "QKaddr.dat", "QKaddr.idx", 1), Deletion::done);  // Bob
  EXPECT_NE(sync().out.find("deleted card"), std::string::npos);
  EXPECT_EQ(card_with("222"), "");
  EXPECT_EQ(cards().size(), 2u);
  EXPECT_EQ(sync().out, kNothing);
}

TEST_F(RectoolSync, OneFieldChangedOnBothSidesKeepsBothVersionsOnce) {
  synced_file(address("Ann", "111", "note"));
  // One telephone gets two new values, 999 on the card and 123 in the record, so neither side can
  // simply overwrite the other.
  edit_card(":111", ":999");
  save(1, address("Ann", "123", "note"));
  const auto o = sync();
  // The work is done, yet the status is not 0, which tells a run with a conflict from a plain one.
  EXPECT_EQ(o.status, kDoneButStatus) << o.error;
  EXPECT_NE(o.out.find("conflict: record 1 (Ann)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("kept as record 2 (Ann)"), std::string::npos) << o.out;
  // The record keeps its 123 in place and the card's 999 becomes a new record 2. The note, edited
  // on neither side, is in both.
  EXPECT_EQ(records(), (std::vector<std::string>{address("Ann", "123", "note"), address("Ann", "999", "note")}));
  EXPECT_NE(card_with(":123"), "");
  EXPECT_NE(card_with(":999"), "");
  // Both versions are ordinary pairs by now. If the conflict were still open in the stored state,
  // this run would copy Ann again.
  const auto again = sync();
  EXPECT_EQ(again.out, kNothing);
  EXPECT_EQ(again.status, 0);
}

TEST_F(RectoolSync, ADryRunTellsWhatARunWouldDoAndChangesNothing) {
  h.write_file("QKaddr.dat", address("Ann", "111"));
  const auto dry = sync(true);
  EXPECT_EQ(dry.status, 0) << dry.error;
  EXPECT_NE(dry.out.find("dry run: 1 added"), std::string::npos) << dry.out;
  EXPECT_TRUE(cards().empty());
  // A stored state would make the real run below start from a pairing that was not carried out.
  EXPECT_FALSE(h.exists(".QKaddr.sync"));
  // Eleven characters are enough for "added card ". The outputs cannot be compared whole, because
  // one summary begins "dry run:" and the other "synced:".
  EXPECT_EQ(sync().out.substr(0, 11), dry.out.substr(0, 11));
}

TEST_F(RectoolSync, ExportedCardsPairWithTheirRecordsAtTheFirstSync) {
  h.write_file("QKaddr.dat", address("Ann", "111"));
  const auto exported = run([&](Streams s) { return run_export(h.files, 1, DataFormat::vcard, "", s); });
  h.write_file("cards/ann.vcf", exported.out);
  // No earlier sync has paired these two. The run has to see that they belong together, or it
  // would add a card for the record and a record for the card.
  EXPECT_EQ(sync().out, kNothing);
  EXPECT_EQ(cards().size(), 1u);
}

TEST_F(RectoolSync, ACardItCannotTrustIsRefusedNamedAndNothingChanges) {
  synced_file(address("Ann", "111"));
  // Bob is a change that waits for a sync, so a run that went ahead despite the bad card would
  // show: he would get a card.
  h.write_file("QKaddr.dat", h.read_file("QKaddr.dat") + address("Bob", "222"));
  const std::string good = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:A B\r\nEND:VCARD\r\n";
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* named;
  };
  // In the last case both files hold the UID u1, and the message names y.vcf, the later of the two
  // in name order.
  const Case cases[] = {
      {"a link", [&] { fs::create_symlink(h.dir() / "QKaddr.dat", h.dir() / "cards/x.vcf"); }, "x.vcf"},
      {"a FIFO", [&] { ::mkfifo((h.dir() / "cards/x.vcf").c_str(), 0600); }, "x.vcf"},
      {"a folder", [&] { fs::create_directory(h.dir() / "cards/x.vcf"); }, "x.vcf"},
      {"a card that cannot be read", [&] { h.write_file("cards/x.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n"); }, "x.vcf"},
      {"two cards", [&] { h.write_file("cards/x.vcf", good + good); }, "x.vcf"},
      {"two cards with one UID", [&] { h.write_file("cards/x.vcf", good), h.write_file("cards/y.vcf", good); }, "y.vcf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both snapshots are taken while the bad entry is absent, because both_sides() reads whatever
    // is in cards, and opening a FIFO for reading blocks until a writer comes.
    const auto before = both_sides();
    const std::string state = h.read_file(".QKaddr.sync");
    c.make();
    const auto o = sync();
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.error.find(std::string("cards/") + c.named), std::string::npos) << o.error;
    EXPECT_NE(o.error.find("nothing was changed"), std::string::npos) << o.error;
    std::error_code ec;
    // remove_all takes the folder as well as a plain file, and of a link it removes the link
    // itself, not the record file it points to.
    fs::remove_all(h.dir() / "cards/x.vcf", ec), fs::remove(h.dir() / "cards/y.vcf", ec);
    EXPECT_EQ(both_sides(), before);
    EXPECT_EQ(h.read_file(".QKaddr.sync"), state);
  }
}

TEST_F(RectoolSync, StoppedAtAnyCallASecondRunFinishesWithNothingLostOrDoubled) {
  // Every kind of change at once: edits on each side, a conflict, deletes
  // on each side, new on each side.
  const auto prepare = [&] {
    std::error_code ec;
    // A leftover .QKaddr.sync or .QKaddr.ids would tie the new records to the cards of the round
    // before, so a round starts from nothing.
    fs::remove_all(h.dir() / "cards", ec);
    for (const char* f : {"QKaddr.dat", "QKaddr.del", ".QKaddr.sync", ".QKaddr.ids"}) fs::remove(h.dir() / f, ec);
    fs::create_directory(h.dir() / "cards");
    synced_file(address("Ann", "111") + address("Bob", "222") + address("Cy", "333") + address("Dan", "444") +
                address("Eve", "555"));
    // From here the sides part: Ann is edited on her card, Bob in his record, Cy on both with
    // different values, Dan's card is removed, Flo arrives as a card and Gus as a record.
    edit_card(":111", ":119");
    edit_card(":333", ":339");
    fs::remove(h.dir() / "cards" / card_with(":444"));
    h.write_file("cards/new.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nFN:Flo Day\r\nN:Day;Flo;;;\r\nEND:VCARD\r\n");
    save(2, address("Bob", "222", "edited"));
    save(3, address("Cy", "330"));
    h.write_file("QKaddr.dat", h.read_file("QKaddr.dat") + address("Gus", "777"));
  };
  prepare();
  ASSERT_EQ(sync().status, kDoneButStatus);
  // The result of an uninterrupted run is the measure for the interrupted ones.
  const auto expected = both_sides();
  int calls = 0;
  // Round n makes file call n fail. There is no fixed end: the loop stops at the first n beyond
  // the calls a sync makes, when nothing failed.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("stopped at call " + std::to_string(n));
    prepare();
    const auto prepared = both_sides();
    h.files.arm(n, EIO);
    const auto stopped = sync();
    // Copied before arm(0, 0) ends the failures, so that the checks below do not depend on what
    // arming again leaves in these members.
    const bool failed = h.files.failed;
    const auto failed_kind = h.files.failed_call;
    h.files.arm(0, 0);
    if (!failed) {
      calls = n;
      break;
    }
    // A read's file that fails to close has done its work.
    if (failed_kind != rec::test::FileCall::close) {
      EXPECT_TRUE(stopped.failed()) << file_call_name(*failed_kind);
    }
    // A stop after a change says so, one before it does not.
    if (stopped.failed()) {
      // both_sides() looks at records, deleted records and cards, not at the hidden state files,
      // so a stop that got no further than those must not claim a change.
      EXPECT_EQ(stopped.error.find("stopped part way") != std::string::npos, both_sides() != prepared) << stopped.error;
    }
    const auto second = sync();
    // Not a check for status 0: after an early stop it is this run that meets Cy's conflict and
    // ends with kDoneButStatus.
    EXPECT_FALSE(second.failed()) << second.error;
    EXPECT_EQ(both_sides(), expected);
    EXPECT_EQ(sync().out, kNothing);
  }
  // Guards against arming without effect, which would end the loop in its first round with nothing
  // tested.
  EXPECT_GT(calls, 10);
}

}  // namespace

namespace {

TEST_F(RectoolSync, ARewrittenCardKeepsWhatTheTemplateHasNoFieldFor) {
  h.write_file("cards/p.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-7\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                              "item1.CATEGORIES:friends\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n BBBB\r\nEND:VCARD\r\n");
  // This run makes the record. CATEGORIES, with a group prefix, and PHOTO, folded over two lines,
  // must still be on the card when it is rewritten below.
  ASSERT_EQ(sync().status, 0);
  std::string edited = records()[0];
  // Field 16 starts at 25 + 40 * 15 = 625: the keyword takes 25 bytes and the fifteen fields
  // before it 40 each. Four characters replace four blanks, so the record keeps its length.
  edited.replace(25 + 40 * 15, 4, "note");
  save(1, edited);
  const auto o = sync();
  EXPECT_EQ(o.out, "changed card p.vcf as record 1 (Ann Lee) was\nsynced: 0 added, 1 changed, 0 deleted, 0 conflicts\n") << o.error;
  const std::string card = h.read_file("cards/p.vcf");
  EXPECT_NE(card.find("UID:phone-7\r\n"), std::string::npos) << card;
  EXPECT_NE(card.find("NOTE;X-RECMENU-FIELD=16:note\r\n"), std::string::npos) << card;
  EXPECT_NE(card.find("item1.CATEGORIES:friends\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n BBBB\r\nEND:VCARD"), std::string::npos) << card;
}

}  // namespace

namespace {

// The other templates with a mapping: a telephone edited on the card comes
// back into the same record of their own record file.
TEST_F(RectoolSync, EachTemplateWithAMappingSyncsItsOwnRecordFile) {
  for (const int number : {7, 8, 10}) {
    SCOPED_TRACE(number);
    const Template& t = *find_template(number);
    // Field numbers start at 1, so 0 can mean that no telephone has been found yet. The index tel
    // - 1 below needs a mapping with a TEL entry.
    int tel = 0;
    for (const VcardEntry& e : vcard_entries(t))
      if (e.property == "TEL" && tel == 0) tel = e.field;
    std::vector<std::string> fields(23);
    fields[static_cast<size_t>(tel - 1)] = "111";
    h.write_file(t.add_file, record_bytes("Firm " + std::to_string(number), fields));
    const auto first = run([&](Streams s) { return run_sync(h.files, number, "cards", false, s); });
    ASSERT_EQ(first.status, 0) << first.error;
    edit_card(":111", ":999");
    const auto second = run([&](Streams s) { return run_sync(h.files, number, "cards", false, s); });
    EXPECT_NE(second.out.find("changed record 1 (Firm " + std::to_string(number) + ")"), std::string::npos) << second.out;
    fields[static_cast<size_t>(tel - 1)] = "999";
    EXPECT_EQ(h.read_file(t.add_file), record_bytes("Firm " + std::to_string(number), fields));
    // Otherwise the next template would find this one's card in the directory and could take it
    // for a new card of its own.
    std::filesystem::remove_all(h.dir() / "cards");
    std::filesystem::create_directory(h.dir() / "cards");
  }
}

}  // namespace

namespace {

TEST_F(RectoolSync, ARecordFileSyncedWithOneVdirRefusesAnother) {
  synced_file(address("Ann", "111"));
  std::filesystem::create_directory(h.dir() / "other");
  // The state left by the first sync names its vdir. Were the empty directory accepted in its
  // place, the missing cards could be taken for deletions.
  const auto o = run([&](Streams s) { return run_sync(h.files, 1, "other", false, s); });
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.error.find("is synced with the vdir " + std::filesystem::canonical(h.dir() / "cards").string()),
            std::string::npos) << o.error;
  EXPECT_TRUE(std::filesystem::is_empty(h.dir() / "other"));
}

}  // namespace
