#include "rectool/formats/vcard_reader.hpp"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <vector>

#include "rectool/formats/column_names.hpp"
#include "rectool/formats/cp437_text.hpp"
#include "record/record.hpp"
#include "rectool/formats/vcard_lines.hpp"
#include "rectool/formats/vcard_mapping.hpp"

namespace rec::tool {
namespace {

using namespace std::string_view_literals;

template <typename Text>
std::string joined(const std::vector<Text>& parts, std::string_view between) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += between;
    out += parts[i];
  }
  return out;
}

std::string joined_nonempty(std::initializer_list<std::string_view> parts, std::string_view between) {
  std::string out;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += between;
    out += p;
  }
  return out;
}

// Appends the lines of text (ended by LF, CR LF or a lone CR) to lines, as
// views into text.
void split_lines(std::string_view text, std::vector<std::string_view>& lines) {
  for (;;) {
    size_t end = std::min(text.find('\n'), text.size());
    end = std::min(text.substr(0, end).find('\r'), end);
    lines.push_back(text.substr(0, end));
    if (end == text.size()) return;
    end += text.compare(end, 2, "\r\n") == 0 ? 2u : 1u;
    text.remove_prefix(end);
  }
}

// Calls visit for each of the entry's TYPE values.
template <typename Visit>
void for_each_type(const VcardEntry& e, Visit&& visit) {
  std::string_view s(e.types);
  while (!s.empty()) {
    const size_t comma = s.find(',');
    visit(s.substr(0, comma));
    s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
  }
}

// Whether a property of these types belongs in the entry's field at all:
// a fax number is no telephone, a spouse no business contact.
bool belongs(const VcardEntry& e, const ContentLine& p) {
  if (e.property == "TEL")
    return (std::string_view(e.types).find("fax") != std::string_view::npos) == p.has_type("fax");
  bool all = true;
  if (e.property == "RELATED") for_each_type(e, [&](std::string_view w) { all = all && p.has_type(w); });
  return all;
}

class CardReader {
 public:
  CardReader(const std::string& file, const Template& t) : file_(file), template_(t), entries_(vcard_entries(t)) {}

  void begin(long line, long number) {
    // Emptied rather than replaced: the texts keep their room from card to card.
    for (std::string& text : record_.texts) text.clear();
    record_.place = {line, 0};
    record_.places.fill({line, 0});
    used_.assign(entries_.size(), 0);
    keyword_given_ = false;
    full_name_.clear();
    number_ = number;
    held_count_ = 0;
    record_.notes.clear();
  }

  void take(const ContentLine& p) {
    if (p.encoding == "b" || p.encoding == "base64") return drop(p, "");  // a picture or a sound
    if (p.name == kKeywordProperty) {
      if (keyword_given_) return drop(p, ": the card has a keyword already");
      keyword_given_ = true;
      return set_keyword(p, vcard_unescaped(p.value));
    }
    // Ours is made again from the keyword on the way out; another
    // program's names a card the record does not stand for.
    if (p.name == "UID"sv) return;
    if (p.name == "FN"sv) {
      full_name_ = vcard_unescaped(p.value);
      full_name_line_ = p.line;
      return;
    }
    if (p.name == "N"sv) return take_name(p);
    if (std::none_of(entries_.begin(), entries_.end(), [&](const VcardEntry& e) { return p.name == e.property; }))
      return drop(p, "");
    // Placed once the whole card is read: a later property may be the one
    // a field's type asks for.
    if (held_count_ == pending_.size()) pending_.emplace_back();
    Pending& q = pending_[held_count_++];
    q.property = p;
    q.value.assign(p.value);
    q.placed = false;
  }

  InputRecord& finish() {
    // Three rounds over the card, each in file order: the field the card
    // came from, then a field whose every type the property has, then any
    // free field of its kind, which is told.
    for (int round = 0; round < 3; ++round) {
      for (size_t k = 0; k < held_count_; ++k) {
        Pending& q = pending_[k];
        if (q.placed) continue;
        q.property.value = q.value;
        const int i = choose(q.property, round);
        if (i < 0) continue;
        q.placed = true;
        const VcardEntry& e = entries_[static_cast<size_t>(i)];
        if (round == 2) note(q.property, described(q.property) + " put in " + slot_description(template_, e.field) +
                                        ", the free field nearest its type");
        lines_of(q.property, e.shape, lines_);
        place(q.property, e, used_[static_cast<size_t>(i)], lines_);
      }
    }
    for (size_t k = 0; k < held_count_; ++k)
      if (!pending_[k].placed) drop(pending_[k].property, ": no field left for it on this card");
    if (!keyword_given_ && !full_name_.empty()) {
      ContentLine fn;
      fn.line = full_name_line_;
      fn.name = "FN";
      set_keyword(fn, full_name_);
    }
    return record_;
  }

 private:
  struct Pending {
    ContentLine property;
    std::string value;  // property.value points here once it is placed
    bool placed = false;
  };

  // The entry for the property in this round, or -1: in round 0 the field
  // it names, in round 1 one whose every type it has, in round 2 the free
  // one of its kind whose types it shares most.
  int choose(const ContentLine& p, int round) const {
    int chosen = -1, best = -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const VcardEntry& e = entries_[i];
      if (p.name != e.property || !belongs(e, p)) continue;
      // Only a note takes a second value, behind the first.
      if (used_[i] > 0 && (p.name != "NOTE"sv || used_[i] >= vcard_span(template_, e.field))) continue;
      int score = 0, types = 0;
      for_each_type(e, [&](std::string_view type) {
        // A telephone is a voice one unless it says otherwise; belongs()
        // has kept facsimiles apart.
        if (type == "voice") return;
        ++types;
        score += p.has_type(type) ? 1 : 0;
      });
      if (round == 0 && p.field == e.field) return static_cast<int>(i);
      if (round == 1 && score == types) return static_cast<int>(i);
      if (round == 2 && score > best) chosen = static_cast<int>(i), best = score;
    }
    return chosen;
  }

  // The property as a message names it: with its types, when it has any.
  static std::string described(const ContentLine& p) {
    if (p.types.size() <= 2) return p.name;
    return p.name + ";TYPE=" + p.types.substr(1, p.types.size() - 2);
  }

  void note(const ContentLine& p, const std::string& what) {
    record_.notes.emplace_back(p.line, file_ + ":" + std::to_string(p.line) + ": card " + std::to_string(number_) + ": " + what + "\n");
  }
  void drop(const ContentLine& p, const std::string& why) { note(p, "dropped " + p.name + why); }

  // Puts text into the slot, cut to its width; what was left out is told.
  void set_slot(const ContentLine& p, int slot, std::string_view text) {
    std::string& stored = record_.texts[static_cast<size_t>(slot)];
    stored.assign(text);
    record_.places[static_cast<size_t>(slot)] = {p.line, 0};
    const long width = Record::slot_width(slot);
    if (stored.size() <= static_cast<size_t>(width)) return;  // one octet or more a character
    const long length = count_characters(stored);
    if (length <= width) return;
    const std::string where = slot == 0 ? "the keyword" : slot_description(template_, slot);
    note(p, p.name + " cut to " + std::to_string(width) + " characters for " + where + "; " +
                std::to_string(length - width) + " left out");
    stored.resize(prefix_bytes(stored, width));
  }

  void set_keyword(const ContentLine& p, const std::string& value) {
    std::vector<std::string_view> lines;
    split_lines(value, lines);
    set_slot(p, 0, joined(lines, " "));
  }

  void take_name(const ContentLine& p) {
    const auto given = std::find_if(entries_.begin(), entries_.end(), [](const VcardEntry& e) { return e.shape == VcardShape::given_name; });
    const auto family = std::find_if(entries_.begin(), entries_.end(), [](const VcardEntry& e) { return e.shape == VcardShape::family_name; });
    if (given == entries_.end() || family == entries_.end()) return drop(p, "");
    const size_t at = static_cast<size_t>(given - entries_.begin());
    if (used_[at] > 0) return drop(p, ": the card has a name already");
    used_[at] = 1;
    std::vector<std::vector<std::string>>& components = components_;
    vcard_components(p.value, components);
    components.resize(5);
    std::vector<std::string> part(5);
    for (size_t i = 0; i < 5; ++i) part[i] = joined(components[i], " ");
    // Family; given; additional names; prefixes; suffixes.
    set_slot(p, given->field, joined_nonempty({part[3], part[1], part[2]}, " "));
    set_slot(p, family->field, part[4].empty() || part[0].empty() ? part[0] + part[4] : part[0] + ", " + part[4]);
  }

  // The lines of the value, as views into text_ or held_.
  void lines_of(const ContentLine& p, VcardShape shape, std::vector<std::string_view>& lines) {
    lines.clear();
    held_.clear();
    if (shape == VcardShape::text) {
      std::string& text = text_;
      vcard_unescape(p.value, text);
      // A telephone number given as a URI (4.0's VALUE=uri) is kept as the
      // number; one marked as text stays as it stands.
      if (p.name == "TEL"sv && p.value_type != "text" && text.size() > 4 && upper(text.substr(0, 4)) == "TEL:")
        text.erase(0, 4);
      return split_lines(text, lines);
    }
    std::vector<std::vector<std::string>>& components = components_;
    vcard_components(p.value, components);
    if (shape == VcardShape::organization) {
      for (const auto& c : components) lines.push_back(held_.emplace_back(joined(c, ",")));
      return;
    }
    // Post office box; extended address; street; locality; region; postal
    // code; country. Line 1 the box, the extended address and the street
    // (its further lines beneath), then the postal code and town, region
    // and country on one line; empty parts left out.
    components.resize(7);
    std::vector<std::string> part(7);
    for (size_t i = 0; i < 7; ++i) part[i] = joined(components[i], ",");
    split_lines(held_.emplace_back(part[2]), lines);
    lines.front() = held_.emplace_back(joined_nonempty({part[0], part[1], lines.front()}, ", "));
    const std::string& town =
        held_.emplace_back(joined_nonempty({joined_nonempty({part[5], part[3]}, " "), part[4], part[6]}, ", "));
    if (town.empty()) return;
    if (lines.size() == 1 && lines.front().empty()) lines.front() = town;
    else lines.push_back(town);
  }

  // Puts the lines of a value into the entry's fields from the first
  // unused one on: a note's long lines are wrapped at a blank, and what
  // does not fit goes into the last field, which is then cut.
  void place(const ContentLine& p, const VcardEntry& e, int& used, std::vector<std::string_view>& lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty()) lines.emplace_back();
    const int span = vcard_span(template_, e.field);
    const size_t room = static_cast<size_t>(span - used);
    if (e.shape == VcardShape::text && span > 1) lines = wrapped(p, e, used, lines, room);
    if (lines.size() > room) {
      const std::vector<std::string_view> tail(lines.begin() + static_cast<long>(room) - 1, lines.end());
      lines.resize(room - 1);
      lines.push_back(held_.emplace_back(joined(tail, e.shape == VcardShape::text ? " " : ", ")));
    }
    for (std::string_view line : lines) set_slot(p, e.field + used++, line);
    if (e.property != "NOTE") used = span;
  }

  std::vector<std::string_view> wrapped(const ContentLine& p, const VcardEntry& e, int used,
                                        const std::vector<std::string_view>& lines, size_t room) {
    std::vector<std::string_view> pieces;
    long left_out = 0;
    for (std::string_view line : lines) {
      std::string_view rest(line);
      for (;;) {
        if (pieces.size() == room) {
          left_out += count_characters(rest);
          break;
        }
        // A character takes one octet or more.
        const size_t fits = rest.size() <= kFieldWidth ? rest.size() : prefix_bytes(rest, kFieldWidth);
        if (fits == rest.size()) {
          pieces.push_back(rest);
          break;
        }
        const size_t blank = rest.substr(0, fits + 1).rfind(' ');
        const size_t take = blank == std::string_view::npos || blank == 0 ? fits : blank;
        pieces.push_back(rest.substr(0, take));
        rest.remove_prefix(take == blank ? take + 1 : take);
      }
    }
    if (left_out > 0)
      note(p, p.name + " cut: " + std::to_string(left_out) + " characters beyond " +
                  slot_description(template_, e.field + used) + " and the fields beneath it left out");
    return pieces;
  }

  const std::string& file_;
  const Template& template_;
  std::span<const VcardEntry> entries_;
  InputRecord record_;
  std::vector<int> used_;  // fields taken, per entry
  // The value being placed, kept from one property to the next for their room.
  std::vector<std::string_view> lines_;
  std::string text_;
  std::deque<std::string> held_;  // joined pieces: a deque keeps them where they are
  std::vector<std::vector<std::string>> components_;
  bool keyword_given_ = false;
  std::string full_name_;
  long full_name_line_ = 0;
  long number_ = 0;
  std::vector<Pending> pending_;  // kept from card to card for their room
  size_t held_count_ = 0;
};

}  // namespace

void read_vcard(ImportInput& input, const std::string& file_name, const Template& t, RecordSink& sink) {
  require_vcard_mapping(t);
  ContentLineReader lines(input, file_name);
  CardReader card(file_name, t);
  ContentLine p;
  long begun = 0;  // the line of the open card's BEGIN, 0 outside a card
  long cards = 0;
  auto refuse = [&](long line, const std::string& what) {
    throw ImportError(file_name, SourcePlace{line, 0}, (begun ? "card " + std::to_string(cards) + ": " : "") + what);
  };
  while (lines.next(p)) {
    const bool vcard = (p.name == "BEGIN"sv || p.name == "END"sv) && upper(p.value) == "VCARD";
    if (!begun) {
      if (p.name != "BEGIN"sv || !vcard) refuse(p.line, "text outside a card, which begins with BEGIN:VCARD");
      begun = p.line;
      card.begin(p.line, ++cards);
      continue;
    }
    if (p.name == "BEGIN"sv)
      refuse(p.line, "BEGIN:" + std::string(p.value) + " inside the card begun on line " + std::to_string(begun) +
                         ", which has no END:VCARD");
    if (p.name == "END"sv) {
      if (!vcard) refuse(p.line, "END:" + std::string(p.value) + " where END:VCARD belongs");
      sink.take(card.finish());
      begun = 0;
      continue;
    }
    if (p.name == "VERSION"sv) {
      if (p.value != "2.1" && p.value != "3.0" && p.value != "4.0")
        refuse(p.line, "VERSION " + std::string(p.value) + " is not one this reader takes (2.1, 3.0 or 4.0)");
      continue;
    }
    card.take(p);
  }
  if (begun) refuse(begun, "the card begun here has no END:VCARD");
}

}  // namespace rec::tool
