/*
 * Writes records as JSON objects and reads them back from an array of such objects. For reading,
 * the JSON library draws characters through an iterator that marks how far it has come, and calls
 * a handler whose state says which value may come next. The handler fills one record, reused for
 * each object, and hands it to the sink as the object closes, so earlier records have reached the
 * sink when a later one is refused. Refusals are thrown as ImportError with the line and column.
 */
#include "json_format.hpp"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "cp437_text.hpp"

namespace rec::tool {

namespace {

// A slot's text as a JSON string, escaped as the JSON library escapes it:
// the quote, the backslash and the control characters; every other
// character as it is.
void append_json_string(std::string& out, const unsigned char* bytes, int width) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const size_t start = out.size();
  append_utf8(out, {reinterpret_cast<const char*>(bytes), static_cast<size_t>(width)});
  // The cast matters where char is signed: a UTF-8 byte of 0x80 or more would otherwise be
  // negative and pass for a control character.
  const auto needs_escape = [](char ch) { return ch == '"' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20; };
  if (std::any_of(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), needs_escape)) {
    const std::string text = out.substr(start);
    out.resize(start);
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            // The two digits are the halves of the byte: 0x1f gives 1 and then f.
            out += kHex[c >> 4];
            out += kHex[c & 15];
          } else {
            out += ch;
          }
      }
    }
  }
  out += '"';
}

}  // namespace

// The keyword is read from the start of bytes, the fields from slots 1 to kFieldCount. The object
// goes behind what out already holds, with no separator or line end added.
void append_json_record(std::string& out, long number, const unsigned char* bytes) {
  out += "{\"record\":";
  out += std::to_string(number);
  out += ",\"keyword\":";
  append_json_string(out, bytes, kKeywordWidth);
  out += ",\"fields\":[";
  for (int k = 1; k <= kFieldCount; ++k) {
    if (k > 1) out += ',';
    append_json_string(out, bytes + Record::slot_offset(k), kFieldWidth);
  }
  out += "]}";
}

namespace {

// A character pointer that tells how far the parser has read, so that each
// parser event can be placed in the file.
class TrackedChar {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedChar(const char* p, const char** mark) : p_(p), mark_(mark) {}
  reference operator*() const { return *p_; }
  // Copies share one mark, which moves on the step and not on the look, so it ends one past the
  // last character consumed.
  TrackedChar& operator++() {
    *mark_ = ++p_;
    return *this;
  }
  TrackedChar operator++(int) {
    TrackedChar before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedChar& o) const { return p_ == o.p_; }

 private:
  const char* p_;
  const char** mark_;
};

using Json = nlohmann::json;

// The outer array leads from top to records, an object to record, and a key to the state that
// admits its one value, after which the state is record again. Holds a reference to the file name
// and a view of the text, so both must outlive it.
class RecordEvents final : public nlohmann::json_sax<Json> {
 public:
  RecordEvents(std::string_view text, const std::string& file, RecordSink& sink)
      : text_(text), file_(file), sink_(sink), read_(text.data()) {}
  const char** mark() { return &read_; }

  bool null() override { return scalar("null"); }
  bool boolean(bool) override { return scalar("true or false"); }
  bool number_integer(number_integer_t) override { return number(); }
  bool number_unsigned(number_unsigned_t) override { return number(); }
  bool number_float(number_float_t, const string_t&) override { return number(); }
  bool binary(binary_t&) override { return scalar("binary data"); }

  bool string(string_t& value) override {
    const SourcePlace at = value_start();
    if (state_ == State::keyword) {
      record_.texts[0].swap(value);  // the parser keeps a buffer that has room, rather than a new one
      record_.places[0] = at;
      state_ = State::record;
    } else if (state_ == State::fields) {
      ++fields_;
      // Checked before the index is used: texts[0] is the keyword, the first string goes to
      // texts[1], and one beyond kFieldCount must not be stored.
      if (fields_ > kFieldCount) refuse(at, "more than " + std::to_string(kFieldCount) + " fields; a record holds 23");
      record_.texts[static_cast<size_t>(fields_)].swap(value);
      record_.places[static_cast<size_t>(fields_)] = at;
    } else {
      unexpected(at, "a string");
    }
    return done();
  }

  bool start_object(std::size_t) override {
    const SourcePlace at = value_start();
    if (state_ != State::records) unexpected(at, "an object");
    state_ = State::record;
    record_.place = at;
    // The previous texts are not cleared here; end_object() passes the record on only once a
    // keyword and a full set of fields have replaced them.
    seen_record_ = seen_keyword_ = seen_fields_ = false;
    return done();
  }

  bool key(string_t& name) override {
    const SourcePlace at = value_start();
    bool* seen = name == "record" ? &seen_record_ : name == "keyword" ? &seen_keyword_ : name == "fields" ? &seen_fields_ : nullptr;
    if (!seen) refuse(at, "unknown key \"" + name + "\"; a record has \"record\", \"keyword\" and \"fields\"");
    // Without this a second "fields" would silently overwrite the first.
    if (*seen) refuse(at, "\"" + name + "\" appears twice in one record");
    *seen = true;
    state_ = name == "record" ? State::number : name == "keyword" ? State::keyword : State::fields_start;
    return done();
  }

  bool end_object() override {
    value_start();
    // A missing "record" is accepted, since its number is not kept.
    if (!seen_keyword_) refuse(record_.place, "the record has no \"keyword\"");
    if (!seen_fields_) refuse(record_.place, "the record has no \"fields\"");
    sink_.take(record_);
    state_ = State::records;
    return done();
  }

  bool start_array(std::size_t) override {
    const SourcePlace at = value_start();
    if (state_ == State::top) state_ = State::records;
    else if (state_ == State::fields_start) state_ = State::fields, fields_ = 0, fields_place_ = at;
    else unexpected(at, "an array");
    return done();
  }

  bool end_array() override {
    value_start();
    if (state_ == State::fields) {
      // string() has already refused a surplus, so a mismatch here means too few, such as 22
      // strings; it is placed at the opening bracket.
      if (fields_ != kFieldCount)
        refuse(fields_place_, std::to_string(fields_) + " fields, but a record holds " + std::to_string(kFieldCount));
      state_ = State::record;
    } else {
      state_ = State::finished;
    }
    return done();
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // The library's message carries its own place; ours is told in front.
    std::string what = e.what();
    const auto column = what.find("column ");
    const auto colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    if (colon != std::string::npos) what = what.substr(colon + 2);
    const size_t at = static_cast<size_t>(read_ - text_.data());
    // read_ is one past the last character consumed, hence the step back; at 0 the subtraction
    // would wrap round.
    throw ImportError(file_, place_of(at == 0 ? 0 : at - 1), "malformed JSON: " + what);
  }

 private:
  enum class State { top, records, record, number, keyword, fields_start, fields, finished };

  // Negative and fractional numbers pass too, as the value is dropped.
  bool number() {
    const SourcePlace at = value_start();
    if (state_ != State::number) unexpected(at, "a number");
    state_ = State::record;
    return done();
  }
  bool scalar(const char* what) {
    unexpected(value_start(), what);
  }

  [[noreturn]] void unexpected(SourcePlace at, const std::string& found) {
    switch (state_) {
      case State::top:
        refuse(at, found + " where the array of records should begin");
      case State::records:
        refuse(at, found + " where a record object {\"record\", \"keyword\", \"fields\"} should be");
      case State::number:
        refuse(at, "\"record\": " + found + " where a record number should be");
      case State::keyword:
        refuse(at, "keyword: " + found + " where a string should be");
      case State::fields_start:
        refuse(at, "\"fields\": " + found + " where an array of 23 strings should be");
      case State::fields:
        // fields_ counts the strings already taken, so a null after four of them is reported as
        // field 5.
        refuse(at, "field " + std::to_string(fields_ + 1) + ": " + found + " where a string should be");
      default:
        refuse(at, found + " where none was expected");
    }
  }
  [[noreturn]] void refuse(SourcePlace at, const std::string& what) { throw ImportError(file_, at, what); }

  // Only blanks and separators lie between one token and the next, so the
  // value just read begins at the first other character after the last one.
  SourcePlace value_start() {
    // With the text "record": 7 at offset 0, the key ends at 8, the colon and the blank are
    // stepped over, and the number is placed at offset 10.
    size_t at = last_end_;
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\r' || text_[at] == '\n' ||
                                 text_[at] == ',' || text_[at] == ':'))
      ++at;
    return place_of(at);
  }
  // An event that accepts its token ends here: the next value_start() searches from this point,
  // and true tells the parser to go on.
  bool done() {
    last_end_ = static_cast<size_t>(read_ - text_.data());
    return true;
  }

  // Lines and columns are counted as the parser moves on, so that placing
  // every value costs no more than reading the file once.
  SourcePlace place_of(size_t offset) const {
    if (offset < counted_) {  // going back: only for an error at a record's start
      long line = 1;
      size_t start = 0;
      for (size_t i = 0; i < offset; ++i)
        if (text_[i] == '\n') ++line, start = i + 1;
      return {line, count_characters(text_.substr(start, offset - start)) + 1};
    }
    // Whole runs at a time: the line ends in them, then the characters (all
    // but UTF-8's continuation bytes) after the last one.
    const std::string_view run = text_.substr(counted_, std::min(offset, text_.size()) - counted_);
    counted_ += run.size();
    if (const size_t last_line_end = run.rfind('\n'); last_line_end != std::string_view::npos) {
      line_ += std::count(run.begin(), run.end(), '\n');
      characters_ = count_characters(run.substr(last_line_end + 1));
    } else {
      characters_ += count_characters(run);
    }
    return {line_, characters_ + 1};
  }

  std::string_view text_;
  const std::string& file_;
  RecordSink& sink_;
  const char* read_;
  size_t last_end_ = 0;
  // These three move together: line_ and characters_ describe the position counted_, and changing
  // one alone would misplace later errors.
  mutable size_t counted_ = 0;
  mutable long line_ = 1, characters_ = 0;

  State state_ = State::top;
  InputRecord record_;
  int fields_ = 0;
  SourcePlace fields_place_;
  bool seen_record_ = false, seen_keyword_ = false, seen_fields_ = false;
};

}  // namespace

void read_json(std::string_view text, const std::string& file_name, RecordSink& sink) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // A blank text holds no records and is no error, though the parser would call it malformed.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
  RecordEvents events(text, file_name, sink);
  TrackedChar first(text.data(), events.mark()), last(text.data() + text.size(), events.mark());
  // The result can be ignored because the handler throws on an error instead of returning false.
  Json::sax_parse(first, last, &events);
}

}  // namespace rec::tool
