#include "rectool/sync/sync_rules.hpp"

#include <algorithm>

namespace rec::tool {
namespace {

bool same_slot(const Record& a, const Record& b, int slot) {
  const auto* x = a.bytes.data() + Record::slot_offset(slot);
  return std::equal(x, x + Record::slot_width(slot), b.bytes.data() + Record::slot_offset(slot));
}

// Slot by slot against the base; nothing when one slot went two ways.
std::optional<Record> merged(const Record& base, const Record& mine, const Record& theirs) {
  Record out = mine;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (same_slot(mine, theirs, slot)) continue;
    if (!same_slot(mine, base, slot)) {
      if (same_slot(theirs, base, slot)) continue;  // changed here only
      return std::nullopt;
    }
    const int at = Record::slot_offset(slot);
    std::copy_n(theirs.bytes.begin() + at, Record::slot_width(slot), out.bytes.begin() + at);
  }
  return out;
}

// Both sides hold a version: the one they agree on, each rewritten where
// it differs, or the conflict.
SyncDecision settle(const Record& mine, const Record& theirs, const std::optional<Record>& base) {
  SyncDecision d;
  const std::optional<Record> m = mine == theirs ? mine : base ? merged(*base, mine, theirs) : std::nullopt;
  if (!m) {
    d.card = Step::write;
    d.agreed = mine;
    d.theirs = theirs;
    return d;
  }
  if (*m != mine) d.record = Step::write;
  if (*m != theirs) d.card = Step::write;
  d.agreed = *m;
  return d;
}

}  // namespace

SyncDecision decide_sync(const std::optional<Record>& base, const std::optional<Record>& mine,
                         const std::optional<Record>& theirs) {
  SyncDecision d;
  if (mine && theirs) return settle(*mine, *theirs, base);
  if (!mine && !theirs) return d;
  const Record& present = mine ? *mine : *theirs;
  const bool kept_as_it_was = base && present == *base;
  if (kept_as_it_was) {
    // Unchanged on the side that still has it: the other side's delete.
    (mine ? d.record : d.card) = Step::remove;
    return d;
  }
  // New, or edited where the other side deleted it: made again there.
  (mine ? d.card : d.record) = Step::add;
  d.agreed = present;
  return d;
}

}  // namespace rec::tool
