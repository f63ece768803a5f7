/*
 * Turns vCard text into properties, one ContentLine for each call of next, and takes escaped
 * values apart. next_physical cuts the text at line ends; next joins continued lines into
 * logical_, then parses the name and parameters, undoes quoted-printable and converts a named
 * character set to UTF-8. Backslash escapes stay in the value, because vcard_components must still
 * tell an escaped separator from a real one; callers use it or vcard_unescaped afterwards.
 * Malformed lines throw ImportError with the line the property began on.
 */
#include "vcard_lines.hpp"

#include <iconv.h>

#include <cerrno>
#include <charconv>

#include "input_record.hpp"
#include "vcard_mapping.hpp"

namespace rec::tool {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Looks for the word anywhere before the colon, so that both ENCODING=QUOTED-PRINTABLE and the
// bare 2.1 form match; it runs while lines are being joined, before the parameters are parsed.
bool is_quoted_printable(std::string_view name_and_parameters) {
  return upper(name_and_parameters).find("QUOTED-PRINTABLE") != std::string::npos;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "=XX" is the octet XX; an "=" not followed by two hex digits stands for
// itself, as lenient writers leave it.
std::string quoted_printable_decoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '=' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool is_utf8_name(std::string_view charset) {
  const std::string u = upper(charset);
  return u == "UTF-8" || u == "UTF8";
}

// Through the C library's converters; false when the set is unknown or the
// text is not in it.
bool to_utf8_from(const std::string& charset, std::string_view in, std::string& out) {
  const iconv_t cd = ::iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four octets of room for each octet of input, as a UTF-8 character takes at most four; what
  // iconv leaves unused is cut off below.
  out.assign(in.size() * 4 + 4, '\0');
  char* source = const_cast<char*>(in.data());
  size_t source_left = in.size();
  char* target = out.data();
  size_t target_left = out.size();
  const size_t done = ::iconv(cd, &source, &source_left, &target, &target_left);
  ::iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return false;
  out.resize(out.size() - target_left);
  return true;
}

}  // namespace

ContentLineReader::ContentLineReader(std::string_view text, std::string file_name)
    : text_(text), file_(std::move(file_name)) {
  // A UTF-8 byte order mark would otherwise become part of the first property's name.
  if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
}

bool ContentLineReader::next_physical(std::string_view& line, long& number) {
  if (at_ >= text_.size()) return false;
  const size_t end = text_.find_first_of("\r\n", at_);
  const size_t stop = end == std::string_view::npos ? text_.size() : end;
  line = text_.substr(at_, stop - at_);
  // CR LF, LF and a lone CR all end a line.
  at_ = stop;
  // In "A\r\nB" the line is "A" and at_ moves from 1 to 3, so a CR LF pair counts as one line end
  // and adds no empty line.
  if (at_ < text_.size()) at_ += text_.compare(at_, 2, "\r\n") == 0 ? 2u : 1u;
  number = ++line_;
  return true;
}

bool ContentLineReader::next(ContentLine& out) {
  std::string_view physical;
  long number = 0;
  do {
    if (!next_physical(physical, number)) return false;
  } while (physical.empty());
  logical_.assign(physical);
  // Errors and notices name the line the property starts on, not the last one joined to it.
  const long first = number;
  for (;;) {
    // Quoted-printable (2.1) breaks a long value with a final "=" and goes
    // on at the start of the next line.
    const size_t colon = logical_.find(':');
    if (colon != std::string::npos && logical_.ends_with('=') &&
        is_quoted_printable(std::string_view(logical_).substr(0, colon)) && at_ < text_.size()) {
      // The final "=" only marks the break and must go before the next line is appended: left in,
      // "a=" followed by "41b" would decode as "aAb".
      logical_.pop_back();
      next_physical(physical, number);
      logical_.append(physical);
      continue;
    }
    // A folded line goes on after one blank or tab (RFC 6350 3.2).
    if (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) {
      next_physical(physical, number);
      logical_.append(physical.substr(1));
      continue;
    }
    break;
  }

  out = ContentLine{};
  out.line = first;
  auto refuse = [&](const std::string& what) { throw ImportError(file_, SourcePlace{first, 0}, what); };
  const std::string_view s(logical_);
  size_t i = s.find_first_of(";:");
  if (i == std::string_view::npos) refuse("a line without the colon that ends a property's name");
  std::string_view name = s.substr(0, i);
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  if (name.empty()) refuse("a property without a name");
  out.name = upper(name);

  // Parameters: NAME=VALUE[,VALUE...], a value in quotes where it holds ; : or ,.
  while (s[i] == ';') {
    // On each turn i stands on a semicolon and must end on the next one or on the colon; the
    // property's value starts behind that colon.
    ++i;
    const size_t name_end = s.find_first_of("=;:", i);
    if (name_end == std::string_view::npos) refuse("a parameter that is not followed by the property's colon");
    const std::string parameter = upper(s.substr(i, name_end - i));
    std::vector<std::string> values;
    i = name_end;
    if (s[i] == '=') {
      do {
        ++i;
        if (i < s.size() && s[i] == '"') {
          const size_t close = s.find('"', i + 1);
          if (close == std::string_view::npos) refuse("a parameter value whose quote is never closed");
          values.emplace_back(s.substr(i + 1, close - i - 1));
          i = close + 1;
        } else {
          const size_t value_end = s.find_first_of(",;:", i);
          if (value_end == std::string_view::npos) refuse("a parameter that is not followed by the property's colon");
          values.emplace_back(s.substr(i, value_end - i));
          i = value_end;
        }
      } while (i < s.size() && s[i] == ',');
      // Only a quoted value can stop elsewhere, as in TYPE="work"x:, since the unquoted branch
      // ends on one of the three separators.
      if (i >= s.size() || (s[i] != ';' && s[i] != ':')) refuse("text after a quoted parameter value");
    } else {
      // 2.1 names a type or an encoding by itself: TEL;HOME;VOICE, NOTE;QUOTED-PRINTABLE.
      const std::string bare = lower(parameter);
      if (bare == "quoted-printable" || bare == "base64" || bare == "8bit" || bare == "7bit") out.encoding = bare;
      else out.types.insert(bare);
      continue;
    }
    if (parameter == "TYPE") {
      // 4.0 also allows TYPE="work,voice".
      for (const std::string& v : values) {
        // The quotes are already gone, so "work,voice" is one value here and is split into work
        // and voice.
        size_t from = 0;
        for (;;) {
          const size_t comma = v.find(',', from);
          out.types.insert(lower(v.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
          if (comma == std::string::npos) break;
          from = comma + 1;
        }
      }
    } else if (parameter == "VALUE" && !values.empty()) {
      out.value_type = lower(values.front());
    } else if (parameter == "ENCODING" && !values.empty()) {
      out.encoding = lower(values.front());
    } else if (parameter == "CHARSET" && !values.empty()) {
      out.charset = values.front();
    } else if (parameter == kFieldParameter && !values.empty()) {
      const std::string& v = values.front();
      int n = 0;
      const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n);
      // The whole value must be a number: "3x" leaves field as it was.
      if (error == std::errc() && end == v.data() + v.size()) out.field = n;
    }
  }

  std::string_view raw = s.substr(i + 1);
  std::string decoded;
  // The octets must be restored before the character set is applied: in ISO-8859-1, "=E9" becomes
  // the octet E9 and then "é" in UTF-8. raw may point into decoded, which therefore has to outlive
  // it.
  if (out.encoding == "quoted-printable") {
    decoded = quoted_printable_decoded(raw);
    raw = decoded;
  }
  if (!out.charset.empty() && !is_utf8_name(out.charset)) {
    std::string converted;
    if (!to_utf8_from(out.charset, raw, converted))
      refuse("the value is not text in the character set " + out.charset + ", or that set is not known here");
    out.value = std::move(converted);
  } else {
    out.value.assign(raw);
  }
  return true;
}

std::string vcard_unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char c = value[++i];
      if (c == 'n' || c == 'N') out += '\n';
      else if (c == '\\' || c == ',' || c == ';' || c == ':') out += c;
      else out += '\\', out += c;  // not an escape: both kept
    } else {
      out += value[i];
    }
  }
  return out;
}

// Semicolons part the components and commas the values in each, and a value is unescaped only
// after the cut: "Doe\, Jr;Ann,B" gives {"Doe, Jr"} and {"Ann", "B"}. An empty value still gives
// one component holding one empty string.
std::vector<std::vector<std::string>> vcard_components(std::string_view value) {
  std::vector<std::vector<std::string>> components(1);
  size_t from = 0;
  auto close_value = [&](size_t at) {
    components.back().push_back(vcard_unescaped(value.substr(from, at - from)));
    from = at + 1;
  };
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      // Skips the escaped character, so that a separator behind a backslash does not split.
      ++i;
    } else if (value[i] == ',') {
      close_value(i);
    } else if (value[i] == ';') {
      close_value(i);
      components.emplace_back();
    }
  }
  close_value(value.size());
  return components;
}

}  // namespace rec::tool
