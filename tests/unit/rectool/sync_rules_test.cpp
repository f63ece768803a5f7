/*
 * Table-driven check of decide_sync, which compares three states of one address card: as last
 * exchanged, as the record stands now and as the card stands now. Rows hold those states as short
 * strings that card() turns into records or into no record. The test runs the rows one after
 * another and compares the step for each side, the agreed version and the card's version kept
 * apart after a conflict.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rectool/sync/sync_rules.hpp"

using namespace rec;
using rec::tool::decide_sync;
using rec::tool::Step;

namespace {

// An address card with its keyword, home telephone (field 5) and note
// (field 16); "" is no record at all.
std::optional<Record> card(const std::string& fields) {
  if (fields.empty()) return std::nullopt;
  Record r = Record::blank();
  // The string needs two slashes. In "Lee/111/n" a is 3 and b is 7, so the slots get "Lee", the
  // three characters from 4, and "n". A further slash between them would stay in the telephone.
  const size_t a = fields.find('/'), b = fields.rfind('/');
  r.set_slot(0, fields.substr(0, a));
  r.set_slot(5, fields.substr(a + 1, b - a - 1));
  r.set_slot(16, fields.substr(b + 1));
  return r;
}

struct Row {
  const char* what;
  const char* base;    // last exchanged
  const char* mine;    // the record now
  const char* theirs;  // the card now
  Step record, card;
  const char* agreed;         // both sides afterwards
  const char* theirs_added;   // the card's version added as a record of its own
};

// In a conflict the record's version wins whole: "Lee/333/x" is written to the card, while
// "Lee/222/n" comes back in theirs instead of being merged or dropped.
const Row kRows[] = {
    {"nothing changed", "Lee/111/n", "Lee/111/n", "Lee/111/n", Step::none, Step::none, "Lee/111/n", ""},
    {"card edited", "Lee/111/n", "Lee/111/n", "Lee/222/n", Step::write, Step::none, "Lee/222/n", ""},
    {"record edited", "Lee/111/n", "Lee/111/x", "Lee/111/n", Step::none, Step::write, "Lee/111/x", ""},
    {"different fields edited on each side", "Lee/111/n", "Lee/111/x", "Lee/222/n", Step::write, Step::write,
     "Lee/222/x", ""},
    {"keyword edited here, telephone there", "Lee/111/n", "Lee A/111/n", "Lee/222/n", Step::write, Step::write,
     "Lee A/222/n", ""},
    {"one field edited alike on both sides", "Lee/111/n", "Lee/222/n", "Lee/222/n", Step::none, Step::none,
     "Lee/222/n", ""},
    {"one field edited two ways: a conflict", "Lee/111/n", "Lee/333/x", "Lee/222/n", Step::none, Step::write,
     "Lee/333/x", "Lee/222/n"},
    {"card deleted, record as it was", "Lee/111/n", "Lee/111/n", "", Step::remove, Step::none, "", ""},
    {"record deleted, card as it was", "Lee/111/n", "", "Lee/111/n", Step::none, Step::remove, "", ""},
    {"card deleted, record edited: the edit stays", "Lee/111/n", "Lee/111/x", "", Step::none, Step::add,
     "Lee/111/x", ""},
    {"record deleted, card edited: the edit stays", "Lee/111/n", "", "Lee/222/n", Step::add, Step::none,
     "Lee/222/n", ""},
    {"deleted on both sides", "Lee/111/n", "", "", Step::none, Step::none, "", ""},
    {"new record", "", "Lee/111/n", "", Step::none, Step::add, "Lee/111/n", ""},
    {"new card", "", "", "Lee/111/n", Step::add, Step::none, "Lee/111/n", ""},
    {"the same new on both sides", "", "Lee/111/n", "Lee/111/n", Step::none, Step::none, "Lee/111/n", ""},
    {"new on both sides, different: a conflict", "", "Lee/111/n", "Lee/222/n", Step::none, Step::write,
     "Lee/111/n", "Lee/222/n"},
};

TEST(SyncRules, EachChangeOnEachSide) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    const auto d = decide_sync(card(row.base), card(row.mine), card(row.theirs));
    EXPECT_EQ(d.record, row.record);
    EXPECT_EQ(d.card, row.card);
    // Both sides are optionals, so a row with "" here demands that no record is returned, not a
    // blank one.
    EXPECT_EQ(d.agreed, card(row.agreed));
    EXPECT_EQ(d.theirs, card(row.theirs_added));
  }
}

}  // namespace
