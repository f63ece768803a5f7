#include "rectool/sync/card_sync.hpp"

#include <algorithm>
#include <cerrno>
#include <map>
#include <unordered_map>
#include <vector>

#include "record/error.hpp"
#include "rectool/commands/record_source.hpp"
#include "rectool/commands/template_choice.hpp"
#include "rectool/formats/shown_text.hpp"
#include "rectool/formats/vcard_mapping.hpp"
#include "rectool/sync/sync_rules.hpp"
#include "storage/sync_state.hpp"
#include "rectool/sync/vdir_cards.hpp"
#include "storage/counter_file.hpp"
#include "storage/done_but.hpp"
#include "storage/file_names.hpp"
#include "storage/record_deletion.hpp"
#include "storage/record_identity.hpp"
#include "storage/record_reader.hpp"
#include "storage/scratch_file.hpp"

namespace rec::tool {
namespace {

// One card's worth of the exchange: the record, the card and the state
// entry of one UID, each where there is one.
struct Pair {
  std::string uid;
  std::optional<long> record;    // index into the records
  std::optional<size_t> card;    // index into the cards
  std::optional<size_t> entry;   // index into the state's entries
};

struct CardWrite {
  std::string file, text;
};

// What the sync will do, worked out whole before anything is written.
struct Plan {
  std::vector<Record> records;        // the record file after the rewrites, before the deletes
  long appended = 0;
  bool rewritten = false;
  std::vector<long> removed;          // indices into records, to the .del file
  std::vector<CardWrite> card_writes;
  std::vector<std::string> card_removals;
  SyncState state;
  RecordIdentities ids;
  std::string report;
  long added = 0, changed = 0, deleted = 0, conflicts = 0;
};

std::string name_of(const Record& r) { return shown_text(r.bytes.data(), 0); }

std::string record_line(long number, const Record& r) {
  return "record " + std::to_string(number) + " (" + name_of(r) + ")";
}

std::string resolved_vdir(FileSystem& files, const std::string& vdir) {
  std::string real;
  if (files.real_path(vdir, real) < 0) {
    if (errno == ENOENT)
      fail(code::file_not_found, "no vdir " + vdir + ": make the folder first (mkdir -p " + vdir + ")");
    fail_errno(errno, "cannot use the vdir " + vdir);
  }
  return real;
}

class Sync {
 public:
  Sync(FileSystem& files, const Template& t, std::string vdir, std::string record_file)
      : files_(files), t_(t), vdir_(std::move(vdir)), record_file_(std::move(record_file)) {}

  Plan plan() {
    read_sides();
    pair_up();
    Plan p;
    p.records = records_;
    p.state.vdir = vdir_;
    // Decided whole first, so that the report can number each record as
    // it stands after the sync.
    std::vector<SyncDecision> decisions;
    for (const Pair& pair : pairs_) {
      decisions.push_back(decide_sync(base_of(pair), mine_of(pair), theirs_of(pair)));
      if (decisions.back().record == Step::remove) p.removed.push_back(*pair.record);
    }
    std::sort(p.removed.begin(), p.removed.end());
    for (size_t i = 0; i < pairs_.size(); ++i) carry_out(pairs_[i], decisions[i], p);
    return p;
  }
  const std::string& notices() const { return notices_; }

 private:
  void read_sides() {
    state_ = read_sync_state(files_, record_file_);
    if (!state_.vdir.empty() && state_.vdir != vdir_)
      fail(code::illegal_function_call, record_file_ + " is synced with the vdir " + state_.vdir + ", not " + vdir_ +
                                            "; nothing was changed (remove " + sync_state_name(record_file_) +
                                            " to sync it with another)");
    if (exists(files_, record_file_)) {
      const RecordReader reader(files_, record_file_);
      if (reader.trailing_bytes() != 0)
        fail(code::bad_record_number, record_file_ + " ends in a trailing piece of " +
                                          std::to_string(reader.trailing_bytes()) +
                                          " bytes, not a whole record; nothing was changed (rectool check tells more)");
      reader.for_each_record([&](long, const unsigned char* bytes) {
        Record r;
        std::copy_n(bytes, kRecordSize, r.bytes.begin());
        records_.push_back(r);
      });
    }
    cards_ = read_vdir(files_, vdir_);
    std::unordered_map<std::string, size_t> entry_of;
    for (size_t e = 0; e < state_.entries.size(); ++e) entry_of.emplace(state_.entries[e].uid, e);
    // Every card is read, changed or not, so that a bad one is refused
    // before anything is written.
    for (const VdirCard& card : cards_) {
      std::string lost;
      Record r = card_record(t_, vdir_, card, lost);
      const auto e = entry_of.find(card.uid);
      // An unchanged card is what was last exchanged, whatever reading it
      // again would make of it.
      if (e != entry_of.end() && state_.entries[e->second].card_hash == card.hash) r = state_.entries[e->second].base;
      else notices_ += lost;
      theirs_.push_back(r);
    }
  }

  Pair& pair_of(const std::string& uid) {
    const auto [at, fresh] = pair_index_.emplace(uid, pairs_.size());
    if (fresh) pairs_.push_back(Pair{uid, {}, {}, {}});
    return pairs_[at->second];
  }

  void pair_up() {
    for (size_t e = 0; e < state_.entries.size(); ++e) pair_of(state_.entries[e].uid).entry = e;
    for (size_t c = 0; c < cards_.size(); ++c) pair_of(cards_[c].uid).card = c;
    RecordIdentities ids = RecordIdentities::read(files_, record_file_);
    std::vector<long> unknown;
    for (long i = 0; i < static_cast<long>(records_.size()); ++i) {
      const std::string uid = ids.take(records_[static_cast<size_t>(i)].bytes.data());
      const auto at = pair_index_.find(uid);
      if (!uid.empty() && at != pair_index_.end() && !pairs_[at->second].record) pairs_[at->second].record = i;
      else unknown.push_back(i);
    }
    // A record whose identity was lost (a program not ours changed the
    // file, or a run was stopped between its writes) is matched by its
    // contents: first to a card that holds it now, then to what a card
    // held when last exchanged.
    match_by_contents(unknown, [&](const Pair& p) -> const Record* { return p.card ? &theirs_[*p.card] : nullptr; });
    match_by_contents(unknown, [&](const Pair& p) -> const Record* {
      return p.entry ? &state_.entries[*p.entry].base : nullptr;
    });
    for (const long i : unknown) pair_of(new_card_uid()).record = i;
  }

  template <typename Held>
  void match_by_contents(std::vector<long>& unknown, Held held) {
    std::multimap<std::uint64_t, size_t> free_pairs;
    for (size_t p = 0; p < pairs_.size(); ++p)
      if (const Record* r = held(pairs_[p]); r && !pairs_[p].record) free_pairs.emplace(record_hash(r->bytes.data()), p);
    std::vector<long> still;
    for (const long i : unknown) {
      const Record& mine = records_[static_cast<size_t>(i)];
      auto [from, to] = free_pairs.equal_range(record_hash(mine.bytes.data()));
      for (; from != to && *held(pairs_[from->second]) != mine; ++from) {}
      if (from == to) {
        still.push_back(i);
        continue;
      }
      pairs_[from->second].record = i;
      free_pairs.erase(from);
    }
    unknown.swap(still);
  }

  // The card's file: its own, the one it was last exchanged under, or one
  // named by its UID.
  std::string file_of(const Pair& pair) const {
    if (pair.card) return cards_[*pair.card].file;
    if (pair.entry) return state_.entries[*pair.entry].file;
    return card_file_name(pair.uid);
  }

  void write_card(Plan& p, const std::string& uid, const std::string& file, const Record& r,
                  const std::optional<size_t> over = std::nullopt) {
    CardWrite w{file, card_text(t_, r, uid, over ? cards_[*over].text : "")};
    p.state.entries.push_back(SyncEntry{uid, file, content_hash(w.text), r});
    p.card_writes.push_back(std::move(w));
  }

  std::optional<Record> base_of(const Pair& pair) const {
    if (!pair.entry) return std::nullopt;
    return state_.entries[*pair.entry].base;
  }
  std::optional<Record> mine_of(const Pair& pair) const {
    if (!pair.record) return std::nullopt;
    return records_[static_cast<size_t>(*pair.record)];
  }
  std::optional<Record> theirs_of(const Pair& pair) const {
    if (!pair.card) return std::nullopt;
    return theirs_[*pair.card];
  }

  // A record's number once the sync's deletes are made (the deleted one's
  // own before them).
  static long number_after(const Plan& p, long index) {
    const auto removed = std::lower_bound(p.removed.begin(), p.removed.end(), index) - p.removed.begin();
    const bool gone = std::binary_search(p.removed.begin(), p.removed.end(), index);
    return index + 1 - (gone ? 0 : static_cast<long>(removed));
  }

  void carry_out(const Pair& pair, const SyncDecision& d, Plan& p) {
    const std::optional<Record> base = base_of(pair), mine = mine_of(pair);
    const std::string file = file_of(pair);
    long number = pair.record ? number_after(p, *pair.record) : 0;
    switch (d.record) {
      case Step::none: break;
      case Step::write:
        p.records[static_cast<size_t>(*pair.record)] = *d.agreed;
        p.rewritten = true;
        ++p.changed;
        p.report += "changed " + record_line(number, *d.agreed) + " as card " + file + " was\n";
        break;
      case Step::remove:
        ++p.deleted;
        p.report += "deleted " + record_line(number, *mine) + " to " + deleted_records_name(record_file_) +
                    ", as card " + file + " was\n";
        break;
      case Step::add:
        number = append(p, *d.agreed, pair.uid);
        ++p.added;
        p.report += "added " + record_line(number, *d.agreed) + " from card " + file + "\n";
        break;
    }
    if (d.record != Step::add && d.agreed && d.record != Step::remove) p.ids.add(d.agreed->bytes.data(), pair.uid);
    if (d.theirs) keep_theirs(pair, number, *d.agreed, *d.theirs, p);
    switch (d.card) {
      case Step::none:
        if (d.agreed) p.state.entries.push_back(SyncEntry{pair.uid, file, cards_[*pair.card].hash, *d.agreed});
        break;
      case Step::write:
        write_card(p, pair.uid, file, *d.agreed, pair.card);
        if (!d.theirs) {
          ++p.changed;
          p.report += "changed card " + file + " as " + record_line(number, *d.agreed) + " was\n";
        }
        break;
      case Step::remove:
        p.card_removals.push_back(file);
        ++p.deleted;
        p.report += "deleted card " + file + " (" + name_of(*base) + "), as its record was\n";
        break;
      case Step::add:
        write_card(p, pair.uid, file, *d.agreed);
        ++p.added;
        p.report += "added card " + file + " from " + record_line(number, *d.agreed) + "\n";
        break;
    }
  }

  // Both versions kept: the record as it is, the card's as a record (and a
  // card) of its own; settled, so it does not come back. Its card is
  // written before the conflicting card is made the record's, and its UID
  // follows from the two versions, so that a sync stopped in between, run
  // again, neither loses the card's version nor adds it twice.
  void keep_theirs(const Pair& pair, long number, const Record& mine, const Record& theirs, Plan& p) {
    const std::string uid = conflict_uid(pair.uid, mine, theirs);
    ++p.conflicts;
    std::string where;
    if (pair_index_.count(uid) == 0) {
      const long added = append(p, theirs, uid);
      write_card(p, uid, card_file_name(uid), theirs);
      where = record_line(added, theirs);
    } else {
      where = "card " + file_of(pairs_[pair_index_.at(uid)]);
    }
    p.report += "conflict: " + record_line(number, mine) + " and card " + file_of(pair) +
                " both changed a field; the record is kept as it is (and so is the card now), the card's version "
                "is kept as " + where + "\n";
  }

  static std::string conflict_uid(const std::string& uid, const Record& mine, const Record& theirs) {
    return uid + "-conflict-" + hex_of(record_hash(theirs.bytes.data()) ^ (record_hash(mine.bytes.data()) * 31));
  }

  long append(Plan& p, const Record& r, const std::string& uid) {
    p.records.push_back(r);
    ++p.appended;
    p.ids.add(r.bytes.data(), uid);
    return static_cast<long>(p.records.size() - p.removed.size());
  }

  FileSystem& files_;
  const Template& t_;
  std::string vdir_, record_file_;
  SyncState state_;
  std::vector<Record> records_;
  std::vector<VdirCard> cards_;
  std::vector<Record> theirs_;  // each card as a record
  std::vector<Pair> pairs_;
  std::unordered_map<std::string, size_t> pair_index_;
  std::string notices_;
};

// In the order that lets a second run finish a stopped one with nothing
// lost or doubled: the cards first (a record and a card that match are
// paired again by their contents), then the record file, its deletes, the
// identities and last the state. changed is set once a step has changed a
// card or a record.
void apply(FileSystem& files, const Template& t, const std::string& vdir, const std::string& record_file, Plan& p,
           bool& changed) {
  for (const CardWrite& w : p.card_writes) {
    ScratchFile card(files, vdir + "/" + w.file, "");
    card.write(w.text.data(), w.text.size(), 0);
    try {
      card.commit();
    } catch (...) {
      changed = changed || card.committed();
      throw;
    }
    changed = true;
  }
  for (const std::string& file : p.card_removals) {
    if (files.unlink(vdir + "/" + file) < 0 && errno != ENOENT) fail_errno(errno, "cannot remove " + vdir + "/" + file);
    changed = true;
  }
  const std::string counter = resolve_name(files, t.counter_file);
  if (p.rewritten || p.appended > 0) {
    // The counter first, so that it is never below the record count.
    if (p.appended > 0 && exists(files, counter)) write_counter(files, counter, static_cast<long>(p.records.size()));
    std::string bytes;
    bytes.reserve(p.records.size() * kRecordSize);
    for (const Record& r : p.records) bytes.append(reinterpret_cast<const char*>(r.bytes.data()), kRecordSize);
    write_file_atomically(files, record_file, bytes);
    changed = true;
  }
  for (auto i = p.removed.rbegin(); i != p.removed.rend(); ++i) {
    // Under the lock since the plan was made: the record is where it was.
    if (delete_record(files, record_file, counter, *i + 1, &p.records[static_cast<size_t>(*i)]) != Deletion::done)
      fail(code::internal, "record " + std::to_string(*i + 1) + " of " + record_file + " changed under the sync");
    changed = true;
  }
  p.ids.write(files, record_file);
  write_sync_state(files, record_file, p.state);
}

std::string counted(long n, const char* what) { return std::to_string(n) + " " + what; }

}  // namespace

int run_sync(FileSystem& files, std::optional<int> template_number, const std::string& vdir_path, bool dry_run,
             Streams streams) {
  const Template& t = choose_template(files, template_number);
  require_vcard_mapping(t);
  const std::string vdir = resolved_vdir(files, vdir_path);
  std::optional<DataLock> lock;
  if (!dry_run) lock.emplace(take_tool_lock(files, streams));
  const std::string record_file = record_file_of(files, t);
  Sync sync(files, t, vdir, record_file);
  Plan p = sync.plan();
  streams.notices.write(sync.notices());
  if (!dry_run) {
    bool changed = false;
    try {
      apply(files, t, vdir, record_file, p, changed);
    } catch (const Failure& f) {
      if (!changed) throw;
      // Some cards or records are already changed: told as done-but, never
      // as the failure that promises nothing changed.
      throw DoneBut(f.code(), "the sync changed part of what it planned",
                    std::string(f.what()) + "; it stopped part way: run it again to finish it, which loses and "
                                            "doubles nothing");
    }
  }
  std::string summary = counted(p.added, "added") + ", " + counted(p.changed, "changed") + ", " +
                        counted(p.deleted, "deleted") + ", " + counted(p.conflicts, p.conflicts == 1 ? "conflict" : "conflicts");
  streams.out.write(p.report + (dry_run ? "dry run: " : "synced: ") + summary +
                    (dry_run ? "; nothing was changed\n" : "\n"));
  return p.conflicts > 0 ? kDoneButStatus : 0;
}

}  // namespace rec::tool
