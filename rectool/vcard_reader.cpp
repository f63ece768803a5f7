/*
 * Turns vCard text into input records by way of the template's mapping and hands each finished
 * card to the sink. read_vcard checks the frame of BEGIN, VERSION and END and passes the other
 * properties to one CardReader, reused from card to card: begin clears it, take files a property
 * into a field, finish completes the record. A property that finds no field, or text too long for
 * one, adds a line to notices, while a broken frame throws ImportError. Cards ahead of the broken
 * one have reached the sink by then.
 */
#include "vcard_reader.hpp"

#include <algorithm>
#include <vector>

#include "column_names.hpp"
#include "cp437_text.hpp"
#include "vcard_lines.hpp"
#include "vcard_mapping.hpp"

namespace rec::tool {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Without skip_empty an empty part still gets its separator, so positions stay visible: {"", "b"}
// with "," gives ",b". With it, {"a", "", "b"} and a blank give "a b", with no doubled blank.
std::string joined(const std::vector<std::string>& parts, std::string_view between, bool skip_empty = false) {
  std::string out;
  for (const std::string& p : parts) {
    if (skip_empty && p.empty()) continue;
    if (!out.empty() || (!skip_empty && &p != &parts.front())) out += between;
    out += p;
  }
  return out;
}

// CR LF, LF and a lone CR each end a line; the CR of a pair is skipped so that the pair does not
// leave an empty line. Empty text gives one empty line, not none.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') lines.emplace_back();
    else lines.back() += text[i];
  }
  return lines;
}


std::vector<std::string> types_of(const VcardEntry& e) {
  std::vector<std::string> out;
  std::string_view s(e.types);
  while (!s.empty()) {
    const size_t comma = s.find(',');
    out.emplace_back(s.substr(0, comma));
    s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
  }
  return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Whether a property of these types belongs in the entry's field at all:
// a fax number is no telephone, a spouse no business contact.
bool belongs(const VcardEntry& e, const ContentLine& p) {
  const std::vector<std::string> wanted = types_of(e);
  // Fax on both sides or on neither: a fax number needs a fax entry, and a fax entry takes no
  // other telephone number.
  if (upper(e.property) == "TEL") return has(wanted, "fax") == (p.types.count("fax") > 0);
  if (upper(e.property) == "RELATED") return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return p.types.count(w) > 0; });
  return true;
}

// Builds one record at a time: begin, then take for each property, then finish. It keeps
// references to the file name, template and notices, which must outlive it, and finish returns its
// own record, which the next begin overwrites.
class CardReader {
 public:
  CardReader(const std::string& file, const Template& t, std::string& notices)
      : file_(file), template_(t), entries_(vcard_entries(t)), notices_(notices) {}

  void begin(long line, long number) {
    record_ = InputRecord{};
    record_.place = {line, 0};
    // Every slot starts at the card's BEGIN line, so that one no property fills still has a place
    // to report.
    record_.places.fill({line, 0});
    used_.assign(entries_.size(), 0);
    keyword_given_ = false;
    full_name_.clear();
    number_ = number;
  }

  void take(const ContentLine& p) {
    if (p.encoding == "b" || p.encoding == "base64") return drop(p, "");  // a picture or a sound
    if (p.name == kKeywordProperty) {
      if (keyword_given_) return drop(p, ": the card has a keyword already");
      keyword_given_ = true;
      return set_keyword(p, vcard_unescaped(p.value));
    }
    if (p.name == "FN") {
      // Held back until finish, since a keyword property may still come further down and takes
      // precedence; a later FN replaces an earlier one.
      full_name_ = vcard_unescaped(p.value);
      full_name_line_ = p.line;
      return;
    }
    if (p.name == "N") return take_name(p);
    const VcardEntry* chosen = nullptr;
    size_t chosen_index = 0;
    int best = -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const VcardEntry& e = entries_[i];
      if (p.name != e.property || !belongs(e, p)) continue;
      // Only a note takes a second value, behind the first.
      if (used_[i] > 0 && (p.name != "NOTE" || used_[i] >= vcard_span(template_, e.field))) continue;
      // A matching field number counts 100 against one for each matching type. For a TEL with
      // types work and voice, an entry listing both scores 2 and one listing only work scores 1;
      // on a tie the earlier entry stays, because only a higher score replaces it.
      int score = p.field == e.field ? 100 : 0;
      for (const std::string& type : types_of(e)) score += p.types.count(type) > 0 ? 1 : 0;
      if (score > best) chosen = &e, chosen_index = i, best = score;
    }
    if (!chosen) {
      const bool known = std::any_of(entries_.begin(), entries_.end(), [&](const VcardEntry& e) { return p.name == e.property; });
      return drop(p, known ? ": no field left for it on this card" : "");
    }
    place(p, *chosen, used_[chosen_index], lines_of(p, chosen->shape));
  }

  InputRecord& finish() {
    if (!keyword_given_ && !full_name_.empty()) {
      ContentLine fn;
      fn.line = full_name_line_;
      fn.name = "FN";
      set_keyword(fn, full_name_);
    }
    return record_;
  }

 private:
  void note(const ContentLine& p, const std::string& what) {
    notices_ += file_ + ":" + std::to_string(p.line) + ": card " + std::to_string(number_) + ": " + what + "\n";
  }
  void drop(const ContentLine& p, const std::string& why) { note(p, "dropped " + p.name + why); }

  // Cuts text to width characters, reporting what was left out.
  std::string cut(const ContentLine& p, std::string text, long width, const std::string& where) {
    const long length = count_characters(text);
    if (length <= width) return text;
    note(p, p.name + " cut to " + std::to_string(width) + " characters for " + where + "; " +
                std::to_string(length - width) + " left out");
    // The width counts characters and resize counts bytes, which differ for UTF-8 text, hence
    // prefix_bytes.
    text.resize(prefix_bytes(text, width));
    return text;
  }

  void set_keyword(const ContentLine& p, const std::string& value) {
    record_.texts[0] = cut(p, joined(split_lines(value), " "), kKeywordWidth, "the keyword");
    record_.places[0] = {p.line, 0};
  }

  void set_field(const ContentLine& p, int field, std::string text) {
    record_.texts[static_cast<size_t>(field)] = cut(p, std::move(text), kFieldWidth, slot_description(template_, field));
    record_.places[static_cast<size_t>(field)] = {p.line, 0};
  }

  // Fills two fields at once, so the mapping must have both a given-name and a family-name entry,
  // or N is dropped. "Doe;John;Q.;Dr.;Jr." gives "Dr. John Q." and "Doe, Jr.".
  void take_name(const ContentLine& p) {
    const auto given = std::find_if(entries_.begin(), entries_.end(), [](const VcardEntry& e) { return e.shape == VcardShape::given_name; });
    const auto family = std::find_if(entries_.begin(), entries_.end(), [](const VcardEntry& e) { return e.shape == VcardShape::family_name; });
    if (given == entries_.end() || family == entries_.end()) return drop(p, "");
    const size_t at = static_cast<size_t>(given - entries_.begin());
    if (used_[at] > 0) return drop(p, ": the card has a name already");
    used_[at] = 1;
    auto components = vcard_components(p.value);
    // Pads a short N with empty components and drops surplus ones, so that the five indexes below
    // are valid.
    components.resize(5);
    std::vector<std::string> part(5);
    for (size_t i = 0; i < 5; ++i) part[i] = joined(components[i], " ");
    // Family; given; additional names; prefixes; suffixes.
    set_field(p, given->field, joined({part[3], part[1], part[2]}, " ", true));
    set_field(p, family->field, part[4].empty() || part[0].empty() ? part[0] + part[4] : part[0] + ", " + part[4]);
  }

  static std::vector<std::string> lines_of(const ContentLine& p, VcardShape shape) {
    if (shape == VcardShape::text) {
      std::string text = vcard_unescaped(p.value);
      // A telephone number given as a URI (4.0's VALUE=uri) is kept as the number.
      if (p.name == "TEL" && text.size() > 4 && upper(text.substr(0, 4)) == "TEL:") text.erase(0, 4);
      return split_lines(text);
    }
    auto components = vcard_components(p.value);
    std::vector<std::string> lines;
    if (shape == VcardShape::organization) {
      for (const auto& c : components) lines.push_back(joined(c, ","));
      return lines;
    }
    // Post office box; extended address; street; locality; region; postal code; country.
    components.resize(7);
    std::vector<std::string> part(7);
    for (size_t i = 0; i < 7; ++i) part[i] = joined(components[i], ",");
    for (size_t i = 0; i < 2; ++i)
      if (!part[i].empty()) lines.push_back(part[i]);
    for (std::string& street : split_lines(part[2])) lines.push_back(std::move(street));
    // Locality, region, postal code and country share one line: Springfield, IL, 62701 and USA
    // give "Springfield, IL 62701, USA", and missing parts leave no stray comma.
    const std::string town = joined({part[3], joined({part[4], part[5]}, " ", true), part[6]}, ", ", true);
    if (!town.empty()) lines.push_back(town);
    return lines;
  }

  // Puts the lines of a value into the entry's fields from the first
  // unused one on: a note's long lines are wrapped at a blank, and what
  // does not fit goes into the last field, which is then cut.
  void place(const ContentLine& p, const VcardEntry& e, int& used, std::vector<std::string> lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty()) lines.emplace_back();
    const int span = vcard_span(template_, e.field);
    // Must be at least 1, as the room - 1 below would wrap around at 0; take passes over a used
    // entry unless it is a note with fields left.
    const size_t room = static_cast<size_t>(span - used);
    if (e.shape == VcardShape::text && span > 1) lines = wrapped(p, e, used, std::move(lines), room);
    if (lines.size() > room) {
      // With room for 2 and 4 lines, the first keeps its field and the other three are joined into
      // the second, where set_field cuts them.
      std::vector<std::string> tail(lines.begin() + static_cast<long>(room) - 1, lines.end());
      lines.resize(room - 1);
      lines.push_back(joined(tail, e.shape == VcardShape::text ? " " : ", "));
    }
    for (const std::string& line : lines) set_field(p, e.field + used++, line);
    // A note leaves its remaining fields open for another NOTE; any other property closes the
    // whole span.
    if (e.property != std::string_view("NOTE")) used = span;
  }

  std::vector<std::string> wrapped(const ContentLine& p, const VcardEntry& e, int used, std::vector<std::string> lines, size_t room) {
    std::vector<std::string> pieces;
    long left_out = 0;
    for (const std::string& line : lines) {
      std::string_view rest(line);
      for (;;) {
        if (pieces.size() == room) {
          // No field is left: the rest of this line is only counted, and so are the lines after
          // it.
          left_out += count_characters(rest);
          break;
        }
        const size_t fits = prefix_bytes(rest, kFieldWidth);
        if (fits == rest.size()) {
          pieces.emplace_back(rest);
          break;
        }
        // One place beyond the width is searched too, as a blank there lets a full field end on a
        // whole word. At a width of 5, "hello world" breaks at index 5 into "hello" and "world",
        // the blank itself dropped; a word with no blank to break at is cut at the width.
        const size_t blank = rest.substr(0, fits + 1).rfind(' ');
        const size_t take = blank == std::string_view::npos || blank == 0 ? fits : blank;
        pieces.emplace_back(rest.substr(0, take));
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
  std::string& notices_;
  InputRecord record_;
  std::vector<int> used_;  // fields taken, per entry
  bool keyword_given_ = false;
  std::string full_name_;
  long full_name_line_ = 0;
  long number_ = 0;
};

}  // namespace

void read_vcard(std::string_view text, const std::string& file_name, const Template& t, RecordSink& sink,
                std::string& notices) {
  require_vcard_mapping(t);
  ContentLineReader lines(text, file_name);
  CardReader card(file_name, t, notices);
  ContentLine p;
  long begun = 0;  // the line of the open card's BEGIN, 0 outside a card
  long cards = 0;
  auto refuse = [&](long line, const std::string& what) {
    throw ImportError(file_name, SourcePlace{line, 0}, (begun ? "card " + std::to_string(cards) + ": " : "") + what);
  };
  while (lines.next(p)) {
    const bool vcard = upper(p.value) == "VCARD";
    if (!begun) {
      if (p.name != "BEGIN" || !vcard) refuse(p.line, "text outside a card, which begins with BEGIN:VCARD");
      begun = p.line;
      card.begin(p.line, ++cards);
      continue;
    }
    if (p.name == "BEGIN")
      refuse(p.line, "BEGIN:" + p.value + " inside the card begun on line " + std::to_string(begun) +
                         ", which has no END:VCARD");
    if (p.name == "END") {
      if (!vcard) refuse(p.line, "END:" + p.value + " where END:VCARD belongs");
      // The next begin clears this record, so the sink must be done with it or hold its own copy
      // when take returns.
      sink.take(card.finish());
      begun = 0;
      continue;
    }
    if (p.name == "VERSION") {
      if (p.value != "2.1" && p.value != "3.0" && p.value != "4.0")
        refuse(p.line, "VERSION " + p.value + " is not one this reader takes (2.1, 3.0 or 4.0)");
      continue;
    }
    card.take(p);
  }
  // The text ended inside a card: the line reported is that card's BEGIN.
  if (begun) refuse(begun, "the card begun here has no END:VCARD");
}

}  // namespace rec::tool
