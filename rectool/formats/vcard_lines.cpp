#include "rectool/formats/vcard_lines.hpp"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "rectool/formats/input_record.hpp"
#include "rectool/formats/vcard_mapping.hpp"

namespace rec::tool {
namespace {

// The ASCII letters of s from from on to lower case.
void lower_from(std::string& s, size_t from) {
  for (size_t i = from; i < s.size(); ++i)
    if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
}

std::string lower(std::string_view s) {
  std::string out(s);
  lower_from(out, 0);
  return out;
}

bool is_quoted_printable(std::string_view name_and_parameters) {
  return upper(name_and_parameters).find("QUOTED-PRINTABLE") != std::string::npos;
}

// The first of the characters from at on; find_first_of searches the set
// anew for every character, which shows over megabytes of cards.
size_t find_any(std::string_view s, size_t at, std::string_view characters) {
  for (; at < s.size(); ++at)
    for (char c : characters)
      if (s[at] == c) return at;
  return std::string_view::npos;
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
  // Only a plain name: the converter reads "//" suffixes as instructions.
  const bool plain = !charset.empty() && charset.size() <= 40 && std::all_of(charset.begin(), charset.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
  });
  if (!plain) return false;
  const iconv_t cd = ::iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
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

ContentLineReader::ContentLineReader(ImportInput& input, std::string file_name)
    : in_(input), file_(std::move(file_name)) {}

ContentLineReader::ContentLineReader(std::string_view text, std::string file_name)
    : in_(text), file_(std::move(file_name)) {}

bool ContentLineReader::next_physical(std::string_view& line, long& number) {
  if (in_.past_end(in_.at)) return false;
  // The next LF, unless a lone CR comes first.
  const size_t lf = in_.text.find('\n', in_.at);
  size_t stop = lf == std::string_view::npos ? in_.text.size() : lf;
  if (const size_t cr = in_.text.substr(0, stop).find('\r', in_.at); cr != std::string_view::npos) stop = cr;
  // Whether a CR is followed by an LF must be seen.
  if (stop + 1 >= in_.text.size()) in_.require_end();
  line = in_.text.substr(in_.at, stop - in_.at);
  // CR LF, LF and a lone CR all end a line.
  in_.at = stop;
  if (in_.at < in_.text.size()) in_.at += in_.text.compare(in_.at, 2, "\r\n") == 0 ? 2u : 1u;
  number = ++line_;
  return true;
}

bool ContentLineReader::next(ContentLine& out) {
  return in_.whole(line_, [&] { return read_line(out); });
}

bool ContentLineReader::read_line(ContentLine& out) {
  std::string_view physical;
  long number = 0;
  do {
    if (!next_physical(physical, number)) return false;
  } while (physical.empty());
  const long first = number;
  // Most lines are whole as they stand and are read where they are; only
  // one that goes on is put together in logical_.
  std::string_view s = physical;
  bool joined = false;
  for (;;) {
    std::string_view more;
    // Quoted-printable (2.1) breaks a long value with a final "=" and goes
    // on at the start of the next line.
    if (s.ends_with('=') && !in_.past_end(in_.at) && is_quoted_printable(s.substr(0, s.find(':')))) {
      next_physical(more, number);
      s.remove_suffix(1);
    } else if (!in_.past_end(in_.at) && (in_.text[in_.at] == ' ' || in_.text[in_.at] == '\t')) {
      // A folded line goes on after one blank or tab (RFC 6350 3.2).
      next_physical(more, number);
      more.remove_prefix(1);
    } else {
      break;
    }
    if (!joined) logical_.assign(s), joined = true;
    else logical_.resize(s.size());
    logical_.append(more);
    s = logical_;
  }

  // Cleared rather than replaced, so that the strings keep their room.
  out.line = first;
  out.types.clear();  // then one comma; assign(",") here trips GCC 12's false -Wrestrict
  out.types.push_back(',');
  out.value_type.clear();
  out.encoding.clear();
  out.charset.clear();
  out.field = 0;
  auto refuse = [&](const std::string& what) { throw ImportError(file_, SourcePlace{first, 0}, what); };
  size_t i = find_any(s, 0, ";:");
  if (i == std::string_view::npos) refuse("a line without the colon that ends a property's name");
  std::string_view name = s.substr(0, i);
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  if (name.empty()) refuse("a property without a name");
  out.name = upper(name);

  // Parameters: NAME=VALUE[,VALUE...], a value in quotes where it holds ; : or ,.
  while (s[i] == ';') {
    ++i;
    const size_t name_end = find_any(s, i, "=;:");
    if (name_end == std::string_view::npos) refuse("a parameter that is not followed by the property's colon");
    const std::string parameter = upper(s.substr(i, name_end - i));
    std::vector<std::string_view>& values = values_;
    values.clear();
    i = name_end;
    if (s[i] == '=') {
      do {
        ++i;
        if (i < s.size() && s[i] == '"') {
          const size_t close = s.find('"', i + 1);
          if (close == std::string_view::npos) refuse("a parameter value whose quote is never closed");
          values.push_back(s.substr(i + 1, close - i - 1));
          i = close + 1;
        } else {
          const size_t value_end = find_any(s, i, ",;:");
          if (value_end == std::string_view::npos) refuse("a parameter that is not followed by the property's colon");
          values.push_back(s.substr(i, value_end - i));
          i = value_end;
        }
      } while (i < s.size() && s[i] == ',');
      if (i >= s.size() || (s[i] != ';' && s[i] != ':')) refuse("text after a quoted parameter value");
    } else {
      // 2.1 names a type or an encoding by itself: TEL;HOME;VOICE, NOTE;QUOTED-PRINTABLE.
      const std::string bare = lower(parameter);
      if (bare == "quoted-printable" || bare == "base64" || bare == "8bit" || bare == "7bit") out.encoding = bare;
      else out.types.append(bare).append(",");
      continue;
    }
    if (parameter == "TYPE") {
      // 4.0 also allows TYPE="work,voice".
      for (std::string_view v : values) {
        const size_t from = out.types.size();
        out.types.append(v).append(",");
        lower_from(out.types, from);
      }
    } else if (parameter == "VALUE" && !values.empty()) {
      out.value_type = lower(values.front());
    } else if (parameter == "ENCODING" && !values.empty()) {
      out.encoding = lower(values.front());
    } else if (parameter == "CHARSET" && !values.empty()) {
      out.charset.assign(values.front());
    } else if (parameter == kFieldParameter && !values.empty()) {
      const std::string_view v = values.front();
      int n = 0;
      const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (error == std::errc() && end == v.data() + v.size()) out.field = n;
    }
  }

  out.value = s.substr(i + 1);
  if (out.encoding == "quoted-printable") {
    decoded_ = quoted_printable_decoded(out.value);
    out.value = decoded_;
  }
  if (!out.charset.empty() && !is_utf8_name(out.charset)) {
    std::string converted;
    if (!to_utf8_from(out.charset, out.value, converted))
      refuse("the value is not text in the character set " + out.charset + ", or that set is not known here");
    decoded_ = std::move(converted);
    out.value = decoded_;
  }
  return true;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool ContentLine::has_type(std::string_view type) const {
  // types begins and ends with a comma, and one stands between each two.
  for (size_t at = types.find(type); at != std::string::npos; at = types.find(type, at + 1))
    if (types[at - 1] == ',' && types[at + type.size()] == ',') return true;
  return false;
}

std::string vcard_unescaped(std::string_view value) {
  std::string out;
  vcard_unescape(value, out);
  return out;
}

void vcard_unescape(std::string_view value, std::string& out) {
  out.clear();
  for (size_t i = 0; i < value.size(); ++i) {
    // Most values hold no backslash: copied a run at a time.
    const size_t backslash = value.find('\\', i);
    if (backslash != i) {
      const size_t run = (backslash == std::string_view::npos ? value.size() : backslash) - i;
      out.append(value.substr(i, run));
      i += run - 1;
      continue;
    }
    if (i + 1 < value.size()) {
      const char c = value[++i];
      if (c == 'n' || c == 'N') out += '\n';
      else if (c == '\\' || c == ',' || c == ';' || c == ':') out += c;
      else out += '\\', out += c;  // not an escape: both kept
    } else {
      out += value[i];
    }
  }
}

std::vector<std::vector<std::string>> vcard_components(std::string_view value) {
  std::vector<std::vector<std::string>> components;
  vcard_components(value, components);
  return components;
}

void vcard_components(std::string_view value, std::vector<std::vector<std::string>>& out) {
  size_t count = 0, from = 0;
  auto next_component = [&] {
    if (count == out.size()) out.emplace_back();
    out[count++].clear();
  };
  auto close_value = [&](size_t at) {
    out[count - 1].emplace_back();
    vcard_unescape(value.substr(from, at - from), out[count - 1].back());
    from = at + 1;
  };
  next_component();
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      ++i;
    } else if (value[i] == ',') {
      close_value(i);
    } else if (value[i] == ';') {
      close_value(i);
      next_component();
    }
  }
  close_value(value.size());
  out.resize(count);
}

}  // namespace rec::tool
