#include "rectool/formats/vcard_writer.hpp"

#include "rectool/formats/cp437_text.hpp"
#include "record/record.hpp"
#include "rectool/formats/vcard_lines.hpp"
#include "rectool/formats/vcard_mapping.hpp"

namespace rec::tool {
namespace {

constexpr size_t kLineOctets = 75;

// A slot's length without its trailing blanks and zero bytes.
int text_length(const unsigned char* record, int slot) {
  const unsigned char* p = record + Record::slot_offset(slot);
  int n = Record::slot_width(slot);
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
  return n;
}

// Appends a slot's text as UTF-8, escaped (RFC 6350 3.4), a zero byte as
// the blank the screens show for it. Records are written a byte at a time
// into one buffer: export goes through every field of every record.
void append_escaped(std::string& out, const unsigned char* record, int slot) {
  const unsigned char* p = record + Record::slot_offset(slot);
  const int n = text_length(record, slot);
  for (int i = 0; i < n; ++i) {
    const unsigned char b = p[i];
    if (b == '\\' || b == ',' || b == ';') out += '\\', out += static_cast<char>(b);
    else if (b == 0) out += ' ';
    else if (b >= 0x20 && b < 0x7F) out += static_cast<char>(b);
    else out.append(utf8_of(b));
  }
}

// The entry's value: its fields down to the last one that holds text, a
// line each. False when all are empty.
bool append_value(std::string& out, const Template& t, const VcardEntry& e, const unsigned char* record) {
  int last = e.field + vcard_span(t, e.field) - 1;
  while (last >= e.field && text_length(record, last) == 0) --last;
  if (last < e.field) return false;
  const bool address = e.shape == VcardShape::address;
  if (address) out += ";;";
  for (int k = e.field; k <= last; ++k) {
    if (k > e.field) out += e.shape == VcardShape::organization ? ";" : "\\n";
    append_escaped(out, record, k);
  }
  if (address) out += ";;;;";
  return true;
}

}  // namespace

CardUids::CardUids(const Template& t) : prefix_("recmenu-" + std::to_string(t.number) + "-") {}

std::string CardUids::next(const unsigned char* record) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uid = prefix_;
  const int n = text_length(record, 0);
  for (int i = 0; i < n; ++i) {
    const unsigned char b = record[i];
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
      uid += static_cast<char>(b);
    } else {
      uid += '_';
      uid += kHex[b >> 4];
      uid += kHex[b & 15];
    }
  }
  // "-" is never part of an encoded keyword, so a count cannot make the
  // UID of another keyword.
  const int count = ++seen_[uid];
  // Appended a piece at a time: the Release optimiser takes the sum of a
  // literal and a string for an overlapping copy (-Wrestrict).
  if (count > 1) {
    uid += '-';
    uid += std::to_string(count);
  }
  return uid;
}

void append_folded(std::string& out, std::string_view line) {
  size_t room = kLineOctets;
  while (line.size() > room) {
    size_t cut = room;
    // Back to the first octet of a character: continuation octets are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut)).append("\r\n ");
    line.remove_prefix(cut);
    room = kLineOctets - 1;  // the leading blank takes one octet
  }
  out.append(line).append("\r\n");
}

void append_vcard(std::string& out, const Template& t, const unsigned char* record, std::string_view uid) {
  out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  std::string line = "UID:";
  line.reserve(256);
  append_folded(out, line.append(uid));
  int given = 0, family = 0;
  for (const VcardEntry& e : vcard_entries(t)) {
    if (e.shape == VcardShape::given_name) given = e.field;
    if (e.shape == VcardShape::family_name) family = e.field;
  }
  line = "FN:";
  const bool has_given = given > 0 && text_length(record, given) > 0;
  const bool has_family = family > 0 && text_length(record, family) > 0;
  if (has_given) append_escaped(line, record, given);
  if (has_given && has_family) line += ' ';
  if (has_family) append_escaped(line, record, family);
  if (!has_given && !has_family) append_escaped(line, record, 0);
  append_folded(out, line);
  if (given > 0 && family > 0) {
    line = "N:";
    append_escaped(line, record, family);
    line += ';';
    append_escaped(line, record, given);
    line += ";;;";
    append_folded(out, line);
  }
  // Written even when empty, so that the keyword never becomes the name.
  line.assign(kKeywordProperty).append(":");
  append_escaped(line, record, 0);
  append_folded(out, line);
  for (const VcardEntry& e : vcard_entries(t)) {
    if (e.shape == VcardShape::given_name || e.shape == VcardShape::family_name) continue;
    line.assign(e.property);
    if (*e.types) line.append(";TYPE=").append(e.types);
    // RELATED holds a URI unless told otherwise; BDAY a date.
    if (line == "RELATED" || line.starts_with("RELATED;") || line == "BDAY") line += ";VALUE=text";
    const size_t parameters_end = line.size();
    line.append(";").append(kFieldParameter).append("=").append(std::to_string(e.field)).append(":");
    const size_t value_at = line.size();
    if (!append_value(line, t, e, record)) continue;
    // A telephone text that reads like a tel: URI is told to be text, so
    // that the reader keeps it whole.
    if (std::string_view(e.property) == "TEL" && line.size() >= value_at + 4 &&
        upper(std::string_view(line).substr(value_at, 4)) == "TEL:")
      line.insert(parameters_end, ";VALUE=text");
    append_folded(out, line);
  }
  out += "END:VCARD\r\n";
}

}  // namespace rec::tool
