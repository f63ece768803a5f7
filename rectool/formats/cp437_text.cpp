#include "rectool/formats/cp437_text.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "record/cp437.hpp"
#include "rectool/formats/plain_form.hpp"

namespace rec::tool {
namespace {

struct Utf8Form {
  char bytes[4];
  unsigned char length;
};

const std::array<Utf8Form, 256>& forms() {
  static const std::array<Utf8Form, 256> table = [] {
    std::array<Utf8Form, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const std::string s = utf8(b == 0 ? U'\0' : cp437_to_unicode(static_cast<unsigned char>(b)));
      auto& f = t[static_cast<size_t>(b)];
      f.length = static_cast<unsigned char>(s.size());
      for (size_t i = 0; i < s.size() && i < sizeof f.bytes; ++i) f.bytes[i] = s[i];
    }
    return t;
  }();
  return table;
}

std::string name_of(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  if (c == U'\n' || c == U'\r') return std::string(code) + " (a line end)";
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return std::string(code) + " (a control character)";
  const std::string glyph = utf8(c);
  return "'" + glyph + "' (" + code + ")";
}

// The byte of each character up to the last one code page 437 has, -1 for
// none: a direct look-up, as import converts every character of a file.
constexpr char32_t kHighestGlyph = 0x266B;
const std::array<short, kHighestGlyph + 1>& bytes_of() {
  static const std::array<short, kHighestGlyph + 1> table = [] {
    std::array<short, kHighestGlyph + 1> t{};
    t.fill(-1);
    for (char32_t c = 0; c <= kHighestGlyph; ++c)
      if (const auto b = unicode_to_cp437(c)) t[c] = *b;
    return t;
  }();
  return table;
}

}  // namespace

std::string_view utf8_of(unsigned char byte) {
  const Utf8Form& f = forms()[byte];
  return {f.bytes, f.length};
}

void append_utf8(std::string& out, std::string_view bytes) {
  const auto& table = forms();
  for (char ch : bytes) {
    const Utf8Form& f = table[static_cast<unsigned char>(ch)];
    out.append(f.bytes, f.length);
  }
}

namespace {

// One character of UTF-8 at p: its code and length, or length 0 where the
// bytes are not UTF-8 (overlong forms and surrogates included).
struct Decoded {
  char32_t code = 0;
  int length = 0;
};
Decoded decode(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = *p;
  char32_t c;
  int more;
  if (lead < 0x80) c = lead, more = 0;
  else if ((lead & 0xE0) == 0xC0) c = lead & 0x1F, more = 1;
  else if ((lead & 0xF0) == 0xE0) c = lead & 0x0F, more = 2;
  else if ((lead & 0xF8) == 0xF0) c = lead & 0x07, more = 3;
  else return {};
  if (end - p <= more) return {};
  for (int i = 1; i <= more; ++i) {
    if ((p[i] & 0xC0) != 0x80) return {};
    c = (c << 6) | (p[i] & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[more] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {};
  return {c, more + 1};
}

short byte_of(char32_t c) { return c <= kHighestGlyph ? bytes_of()[c] : -1; }

// The code page 437 bytes of text, "?" for each character without a form.
void append_or_mark(std::string& out, std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const Decoded d = decode(p, end);
    const short byte = d.length > 0 ? byte_of(d.code) : -1;
    out += byte < 0 ? '?' : static_cast<char>(byte);
    p += d.length > 0 ? d.length : 1;
  }
}

bool append_cp437(std::string& out, std::string_view utf8, std::string& problem, std::vector<Replacement>* replaced) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  long character = 0;
  while (p < end) {
    // Printable ASCII is the same byte in both; the rest goes through the table.
    const auto* run = p;
    while (p < end && *p >= 0x20 && *p < 0x7F) ++p;
    if (p != run) {
      out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
      character += p - run;
      continue;
    }
    ++character;
    Decoded d = decode(p, end);
    if (d.length == 0) {
      problem = "character " + std::to_string(character) + " is not valid UTF-8";
      return false;
    }
    const short byte = byte_of(d.code);
    if (byte >= 0) {
      out += static_cast<char>(byte);
      p += d.length;
      continue;
    }
    if (!replaced) {
      problem = "character " + std::to_string(character) + ", " + name_of(d.code) + ", has no code page 437 form";
      return false;
    }
    // The whole run without a form at once: a script reads better spelled
    // a word at a time than a letter at a time.
    const auto* from = p;
    const long first = character;
    for (p += d.length; p < end; p += d.length, ++character) {
      d = decode(p, end);
      if (d.length == 0 || byte_of(d.code) >= 0) break;
    }
    const std::string_view gone(reinterpret_cast<const char*>(from), static_cast<size_t>(p - from));
    const size_t before = out.size();
    append_or_mark(out, nearest_plain(gone));
    Replacement& r = replaced->emplace_back(Replacement{first, std::string(gone), {}});
    append_utf8(r.to, std::string_view(out).substr(before));
  }
  return true;
}

}  // namespace

bool append_cp437(std::string& out, std::string_view utf8, std::string& problem) {
  return append_cp437(out, utf8, problem, nullptr);
}

bool append_cp437_replacing(std::string& out, std::string_view utf8, std::string& problem,
                            std::vector<Replacement>& replaced) {
  return append_cp437(out, utf8, problem, &replaced);
}

bool has_cp437_form(char32_t c) { return c == 0 || byte_of(c) >= 0; }

size_t prefix_bytes(std::string_view utf8, long n) {
  size_t i = 0;
  for (; i < utf8.size(); ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && n-- == 0) break;
  return i;
}

long count_characters(std::string_view utf8) {
  // Eight bytes at a time: a continuation byte has its top bit set and the
  // next one clear; the flags, one a byte, are summed by one multiplication.
  constexpr std::uint64_t kTops = 0x8080808080808080u, kOnes = 0x0101010101010101u;
  long continuations = 0;
  size_t i = 0;
  for (; i + 8 <= utf8.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, utf8.data() + i, 8);
    continuations += static_cast<long>((((word & ~(word << 1) & kTops) >> 7) * kOnes) >> 56);
  }
  for (; i < utf8.size(); ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++continuations;
  return static_cast<long>(utf8.size()) - continuations;
}

}  // namespace rec::tool
