/*
 * Appends one record to a string as a vCard 4.0. append_vcard goes through the template's entries
 * twice: first to gather the names for FN and N, which come ahead of the other properties, then to
 * write a property for each remaining entry that has text. Values go from lines_of through
 * value_of, which joins and escapes them by the entry's shape, to append_folded. Escaping has to
 * come before folding, because the backslashes count towards the line length.
 */
#include "vcard_writer.hpp"

#include <vector>

#include "shown_text.hpp"
#include "vcard_mapping.hpp"

namespace rec::tool {
namespace {

// The limit counts octets, not characters, and leaves out the line break itself.
constexpr size_t kLineOctets = 75;

// The texts of the fields an entry spans, empty ones at the end left out.
std::vector<std::string> lines_of(const Template& t, const unsigned char* bytes, int field) {
  // Only the tail is trimmed: "a", "", "b", "" gives three lines, so an empty field between two
  // filled ones keeps its place.
  std::vector<std::string> lines;
  for (int k = field; k < field + vcard_span(t, field); ++k) lines.push_back(shown_text(bytes, k));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += between;
    out += parts[i];
  }
  return out;
}

// Escaping each part before joining keeps the separators bare: a semicolon inside a part becomes
// "\;" and cannot be taken for one between parts.
std::string escaped_each(const std::vector<std::string>& parts, std::string_view between) {
  std::vector<std::string> escaped;
  for (const std::string& p : parts) escaped.push_back(vcard_escaped(p));
  return joined(escaped, between);
}

std::string value_of(const VcardEntry& e, const std::vector<std::string>& lines) {
  switch (e.shape) {
    case VcardShape::organization: return escaped_each(lines, ";");
    // ADR has seven components and the street is the third, so two semicolons stand before the
    // text and four after it.
    case VcardShape::address: return ";;" + vcard_escaped(joined(lines, "\n")) + ";;;;";
    default: return vcard_escaped(joined(lines, "\n"));
  }
}

}  // namespace

std::string vcard_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == ',' || c == ';') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// 200 ASCII octets come out as 75, then a blank and 74, then a blank and 51. The reader drops each
// line break with the blank after it.
void append_folded(std::string& out, std::string_view line) {
  size_t room = kLineOctets;
  while (line.size() > room) {
    // line[cut] is the first octet left for the next line: a two-octet character at 74 and 75
    // moves the cut back to 74 and goes over whole.
    size_t cut = room;
    // Back to the first octet of a character: continuation octets are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut)).append("\r\n ");
    line.remove_prefix(cut);
    room = kLineOctets - 1;  // the leading blank takes one octet
  }
  out.append(line).append("\r\n");
}

void append_vcard(std::string& out, const Template& t, const unsigned char* bytes) {
  out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  const std::string keyword = shown_text(bytes, 0);
  std::string given, family;
  for (const VcardEntry& e : vcard_entries(t)) {
    if (e.shape == VcardShape::given_name) given = shown_text(bytes, e.field);
    if (e.shape == VcardShape::family_name) family = shown_text(bytes, e.field);
  }
  std::string full_name = given;
  if (!given.empty() && !family.empty()) full_name += ' ';
  full_name += family;
  // FN is mandatory in vCard 4.0, so a record without names shows its keyword there.
  if (full_name.empty()) full_name = keyword;
  append_folded(out, "FN:" + vcard_escaped(full_name));
  // N runs family, given, then three more components, left empty here.
  if (has_name_fields(t)) append_folded(out, "N:" + vcard_escaped(family) + ";" + vcard_escaped(given) + ";;;");
  // Written even when empty, so that the keyword never becomes the name.
  append_folded(out, std::string(kKeywordProperty) + ":" + vcard_escaped(keyword));
  for (const VcardEntry& e : vcard_entries(t)) {
    if (e.shape == VcardShape::given_name || e.shape == VcardShape::family_name) continue;
    const std::vector<std::string> lines = lines_of(t, bytes, e.field);
    if (lines.empty()) continue;
    std::string line = e.property;
    if (*e.types) line.append(";TYPE=").append(e.types);
    // RELATED holds a URI unless told otherwise; BDAY a date.
    if (line.starts_with("RELATED") || line == "BDAY") line += ";VALUE=text";
    line.append(";").append(kFieldParameter).append("=").append(std::to_string(e.field));
    line.append(":").append(value_of(e, lines));
    append_folded(out, line);
  }
  out += "END:VCARD\r\n";
}

}  // namespace rec::tool
