#pragma once
// What a two-way sync does with one record and its card, given what the
// two sides held when they last agreed. Pure: the caller reads both sides
// and carries the decision out.
//
// Changes are merged slot by slot (the keyword and each field) against
// what was last exchanged, so that an edit on each side of different
// fields both arrive. The same slot changed two ways is a conflict: the
// record stays as it is, and the card's version goes in as a record of its
// own, so nothing is lost and nothing is chosen silently. Where one side
// deleted and the other edited, the edit wins: a delete never takes an
// edit with it.
#include <optional>

#include "record/record.hpp"

namespace rec::tool {

enum class Step {
  none,
  write,   // rewritten in place: the record at its number, the card in its file
  remove,  // the record to the .del file, the card's file removed
  add,     // made on this side from the other's
};

struct SyncDecision {
  Step record = Step::none;
  Step card = Step::none;
  // Both sides hold this afterwards, and it is what was last exchanged;
  // nothing when the pair is gone from both sides.
  std::optional<Record> agreed;
  // The card's version of a conflict, to add as a new record with a card
  // of its own.
  std::optional<Record> theirs;
};

// base: what was last exchanged, nothing for a pair never exchanged;
// mine: the record now, nothing when it is gone; theirs: the card now, read
// as a record, nothing when it is gone.
SyncDecision decide_sync(const std::optional<Record>& base, const std::optional<Record>& mine,
                         const std::optional<Record>& theirs);

}  // namespace rec::tool
