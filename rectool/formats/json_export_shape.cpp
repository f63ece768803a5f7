#include "rectool/formats/json_export_shape.hpp"

#include <string>
#include <string_view>

#include "rectool/formats/json_format.hpp"

namespace rec::tool {
namespace {

// The text leaves the shape export writes.
struct OtherShape {};

class ExportShape {
 public:
  ExportShape(ImportInput& input, const Template& t) : in_(input), keys_(json_field_keys(t)) {}

  bool read(RecordSink& sink, long& delivered) {
    long unused_line = 0;
    // Each step reads again from its start when it runs past a piece.
    const auto step = [&](auto&& read) {
      const Place from = place_;
      in_.whole(unused_line, [&] {
        place_ = from;
        read();
        return true;
      });
    };
    try {
      step([&] { expect('['); });
      for (bool more = true; more;) {
        step([&] { more = record(); });
        sink.take(record_);
        ++delivered;
      }
      step([&] {
        blanks();
        if (!in_.past_end(in_.at)) throw OtherShape{};
      });
      return true;
    } catch (const OtherShape&) {
      return false;
    }
  }

 private:
  // Where at lies: the line and the characters before it on the line (all
  // bytes but UTF-8's continuation bytes), as the library's places count.
  struct Place {
    long line = 1, characters = 0;
  };

  int byte(size_t at) const { return in_.past_end(at) ? -1 : static_cast<unsigned char>(in_.text[at]); }
  void take(size_t bytes) {
    in_.at += bytes;
    place_.characters += static_cast<long>(bytes);
  }
  SourcePlace here() const { return {place_.line, place_.characters + 1}; }

  void blanks() {
    for (int c = byte(in_.at); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = byte(in_.at)) {
      take(1);
      if (c == '\n') place_.line += 1, place_.characters = 0;
    }
  }
  void expect(char c) {
    blanks();
    if (byte(in_.at) != static_cast<unsigned char>(c)) throw OtherShape{};
    take(1);
  }
  void expect_key(std::string_view key) {
    blanks();
    for (const char c : key) {
      if (byte(in_.at) != static_cast<unsigned char>(c)) throw OtherShape{};
      take(1);
    }
    expect(':');
  }

  // One record and the comma or bracket behind it; false after the bracket.
  bool record() {
    blanks();
    record_.place = here();
    expect('{');
    blanks();
    if (byte(in_.at + 1) == 'r') {
      expect_key("\"record\"");
      number();
      expect(',');
    }
    expect_key("\"keyword\"");
    record_.places[0] = string(record_.texts[0]);
    expect(',');
    expect_key("\"fields\"");
    blanks();
    const bool named = byte(in_.at) == '{';
    expect(named ? '{' : '[');
    for (size_t k = 1; k < record_.texts.size(); ++k) {
      if (k > 1) expect(',');
      if (named) expect_key(keys_[k]);
      record_.places[k] = string(record_.texts[k]);
    }
    expect(named ? '}' : ']');
    expect('}');
    blanks();
    const int after = byte(in_.at);
    if (after != ',' && after != ']') throw OtherShape{};
    take(1);
    return after == ',';
  }

  // Digits only, without a leading zero: a sign, a fraction or an exponent
  // is left to the library.
  void number() {
    blanks();
    const auto digit = [](int c) { return c >= '0' && c <= '9'; };
    if (!digit(byte(in_.at)) || (byte(in_.at) == '0' && digit(byte(in_.at + 1)))) throw OtherShape{};
    while (digit(byte(in_.at))) take(1);
  }

  int hex(size_t at) const {
    const int c = byte(at);
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw OtherShape{};
  }

  // A string into out: printable ASCII copied a run at a time, the escapes
  // export writes undone, UTF-8 taken only where it is well formed (RFC
  // 3629, as the library checks it). Where it begins.
  SourcePlace string(std::string& out) {
    blanks();
    const SourcePlace at = here();
    expect('"');
    out.clear();
    for (;;) {
      const std::string_view text = in_.text;
      size_t run = in_.at;
      while (run < text.size() && text[run] >= 0x20 && text[run] != '"' && text[run] != '\\') ++run;
      out.append(text.substr(in_.at, run - in_.at));
      take(run - in_.at);
      const int c = byte(in_.at);
      if (c == '"') {
        take(1);
        return at;
      }
      if (c == '\\') {
        escape(out);
      } else if (c >= 0x80) {
        utf8(out, c);
      } else {
        throw OtherShape{};  // a control character, or the end
      }
    }
  }

  void escape(std::string& out) {
    const int e = byte(in_.at + 1);
    char plain = 0;
    switch (e) {
      case '"': case '\\': case '/': plain = static_cast<char>(e); break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': {
        const int code = hex(in_.at + 2) << 12 | hex(in_.at + 3) << 8 | hex(in_.at + 4) << 4 | hex(in_.at + 5);
        if (code >= 0xD800 && code <= 0xDFFF) throw OtherShape{};  // a surrogate pair is the library's
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xC0 | code >> 6);
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | code >> 12);
          out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
        take(6);
        return;
      }
      default: throw OtherShape{};
    }
    out += plain;
    take(2);
  }

  void utf8(std::string& out, int lead) {
    int length = 0, low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) length = 3;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else throw OtherShape{};
    for (int i = 1; i < length; ++i) {
      const int c = byte(in_.at + static_cast<size_t>(i));
      if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) throw OtherShape{};
    }
    const auto n = static_cast<size_t>(length);
    out.append(in_.text.substr(in_.at, n));
    in_.at += n;
    place_.characters += 1;
  }

  HeldText in_;
  const std::array<std::string, kSlotCount>& keys_;
  Place place_;
  InputRecord record_;
};

}  // namespace

bool read_export_shaped_json(ImportInput& input, const Template& t, RecordSink& sink, long& delivered) {
  return ExportShape(input, t).read(sink, delivered);
}

}  // namespace rec::tool
