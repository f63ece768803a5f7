#include "rectool/formats/json_format.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "rectool/formats/column_names.hpp"
#include "rectool/formats/cp437_text.hpp"
#include "rectool/formats/json_export_shape.hpp"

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

// The width of a slot's text without its padding: trailing blanks only, as
// a zero byte is text that must come back.
int unpadded(const unsigned char* bytes, int width) {
  while (width > 0 && bytes[width - 1] == ' ') --width;
  return width;
}

}  // namespace

const std::array<std::string, kSlotCount>& json_field_keys(const Template& t) {
  // Asked for every record: made once per template.
  static const auto keys = [] {
    // Not value-initialised ({}): clang 14 crashes on that for arrays of strings.
    std::array<std::array<std::string, kSlotCount>, 14> all;
    for (int number = 1; number <= 13; ++number)
      for (int k = 1; k < kSlotCount; ++k) {
        std::string& key = all[static_cast<size_t>(number)][static_cast<size_t>(k)];
        const std::string name = column_name(*find_template(number), k);
        append_json_string(key, reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()));
      }
    return all;
  }();
  return keys[static_cast<size_t>(t.number >= 1 && t.number <= 13 ? t.number : 13)];
}

void append_json_record(std::string& out, const Template& t, long number, const unsigned char* bytes) {
  const auto& keys = json_field_keys(t);
  out += "{\"record\":";
  out += std::to_string(number);
  out += ",\"keyword\":";
  append_json_string(out, bytes, unpadded(bytes, kKeywordWidth));
  out += ",\"fields\":{";
  for (int k = 1; k <= kFieldCount; ++k) {
    if (k > 1) out += ',';
    out += keys[static_cast<size_t>(k)];
    out += ':';
    const unsigned char* field = bytes + Record::slot_offset(k);
    append_json_string(out, field, unpadded(field, kFieldWidth));
  }
  out += "}}";
}

namespace {

// The parser's place in the input, which it reads a piece at a time; the
// bytes from keep_from() on stay held, for placing the values it reports.
// Offsets count from the start of the text.
class JsonCursor {
 public:
  explicit JsonCursor(ImportInput& input) : input_(input), held_(input.held()) {}
  size_t offset() const { return base_ + at_; }  // of the next byte the parser reads
  const char& current() const { return held_[at_]; }
  void advance() { ++at_; }
  bool at_end() {
    while (at_ == held_.size())
      if (!refill()) return true;
    return false;
  }
  // The byte at offset (not before keep_from()), -1 past the end.
  int byte_at(size_t offset) {
    while (offset - base_ >= held_.size())
      if (!refill()) return -1;
    return static_cast<unsigned char>(held_[offset - base_]);
  }
  // The bytes from one offset to another, both read already.
  std::string_view between(size_t from, size_t to) const { return held_.substr(from - base_, to - from); }
  void keep_from(size_t offset) { keep_ = std::max(keep_, offset); }

 private:
  bool refill() {
    const size_t used = keep_ - base_;
    const bool more = input_.more(used);
    base_ += used;
    at_ -= used;
    held_ = input_.held();
    return more;
  }
  ImportInput& input_;
  std::string_view held_;
  size_t base_ = 0, at_ = 0, keep_ = 0;
};

// The characters of the cursor as the parser takes them; the default one
// stands for the end.
class JsonChars {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  JsonChars() = default;
  explicit JsonChars(JsonCursor* cursor) : cursor_(cursor) {}
  reference operator*() const { return cursor_->current(); }
  JsonChars& operator++() {
    cursor_->advance();
    return *this;
  }
  JsonChars operator++(int) {
    JsonChars before = *this;
    ++*this;
    return before;
  }
  bool operator==(const JsonChars& o) const { return ended() == o.ended(); }

 private:
  bool ended() const { return !cursor_ || cursor_->at_end(); }
  JsonCursor* cursor_ = nullptr;
};

using Json = nlohmann::json;

class RecordEvents final : public nlohmann::json_sax<Json> {
 public:
  // The first skip records are read and checked, not handed on.
  RecordEvents(JsonCursor& cursor, const std::string& file, const Template& t, RecordSink& sink, long skip)
      : cursor_(cursor), file_(file), template_(t), sink_(sink), skip_(skip) {
    for (int k = 1; k <= kFieldCount; ++k) slots_.emplace(column_name(t, k), k);
  }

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
    } else if (state_ == State::field_value) {
      record_.texts[static_cast<size_t>(field_)].swap(value);
      record_.places[static_cast<size_t>(field_)] = at;
      state_ = State::field_names;
    } else if (state_ == State::fields) {
      ++fields_;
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
    if (state_ == State::fields_start) {
      // A field left out is blank.
      for (int k = 1; k <= kFieldCount; ++k) record_.texts[static_cast<size_t>(k)].clear(), record_.places[static_cast<size_t>(k)] = at;
      named_.fill(false);
      state_ = State::field_names;
      return done();
    }
    if (state_ != State::records) unexpected(at, "an object");
    state_ = State::record;
    record_.place = at;
    seen_record_ = seen_keyword_ = seen_fields_ = false;
    return done();
  }

  bool key(string_t& name) override {
    const SourcePlace at = value_start();
    if (state_ == State::field_names) {
      const auto slot = slots_.find(name);
      if (slot == slots_.end())
        refuse(at, "unknown field \"" + name + "\"; the fields of template " + std::to_string(template_.number) +
                       " are named as its CSV header names them");
      if (named_[static_cast<size_t>(slot->second)]) refuse(at, "field \"" + name + "\" appears twice in one record");
      named_[static_cast<size_t>(slot->second)] = true;
      field_ = slot->second;
      state_ = State::field_value;
      return done();
    }
    bool* seen = name == "record" ? &seen_record_ : name == "keyword" ? &seen_keyword_ : name == "fields" ? &seen_fields_ : nullptr;
    if (!seen) refuse(at, "unknown key \"" + name + "\"; a record has \"record\", \"keyword\" and \"fields\"");
    if (*seen) refuse(at, "\"" + name + "\" appears twice in one record");
    *seen = true;
    state_ = name == "record" ? State::number : name == "keyword" ? State::keyword : State::fields_start;
    return done();
  }

  bool end_object() override {
    value_start();
    if (state_ == State::field_names) {
      state_ = State::record;
      return done();
    }
    if (!seen_keyword_) refuse(record_.place, "the record has no \"keyword\"");
    if (!seen_fields_) refuse(record_.place, "the record has no \"fields\"");
    if (skip_ > 0) --skip_;
    else sink_.take(record_);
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
    const size_t at = cursor_.offset();
    throw ImportError(file_, place_of(at == 0 ? 0 : at - 1), "malformed JSON: " + what);
  }

 private:
  enum class State { top, records, record, number, keyword, fields_start, fields, field_names, field_value, finished };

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
        refuse(at, "\"fields\": " + found + " where an object of fields or an array of 23 strings should be");
      case State::field_value:
        refuse(at, "field \"" + column_name(template_, field_) + "\": " + found + " where a string should be");
      case State::fields:
        refuse(at, "field " + std::to_string(fields_ + 1) + ": " + found + " where a string should be");
      default:
        refuse(at, found + " where none was expected");
    }
  }
  [[noreturn]] void refuse(SourcePlace at, const std::string& what) { throw ImportError(file_, at, what); }

  // Only blanks and separators lie between one token and the next, so the
  // value just read begins at the first other character after the last one.
  SourcePlace value_start() {
    size_t at = last_end_;
    for (int c = cursor_.byte_at(at); c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ':';
         c = cursor_.byte_at(at))
      ++at;
    return place_of(at);
  }
  bool done() {
    last_end_ = cursor_.offset();
    // An error is placed on the byte before the parser's place, at the
    // earliest; a place is counted on from the one before it.
    cursor_.keep_from(std::min(anchor_.offset, last_end_ == 0 ? 0 : last_end_ - 1));
    return true;
  }

  struct Counted {
    size_t offset = 0;
    long line = 1, characters = 0;  // of the line, before offset
    // Moved on to the end of run, whole runs at a time: the line ends in
    // them, then the characters (all but UTF-8's continuation bytes) after
    // the last one.
    void move_over(std::string_view run) {
      offset += run.size();
      if (const size_t last_line_end = run.rfind('\n'); last_line_end != std::string_view::npos) {
        line += std::count(run.begin(), run.end(), '\n');
        characters = count_characters(run.substr(last_line_end + 1));
      } else {
        characters += count_characters(run);
      }
    }
  };

  // Lines and columns are counted as the parser moves on, so that placing
  // every value costs no more than reading the file once.
  SourcePlace place_of(size_t offset) {
    if (offset < counted_.offset) {  // going back: only for an error, to just before the last value
      Counted back = anchor_;
      back.move_over(cursor_.between(back.offset, std::max(offset, back.offset)));
      return {back.line, back.characters + 1};
    }
    if (offset > counted_.offset) {
      anchor_ = counted_;
      counted_.move_over(cursor_.between(counted_.offset, offset));
    }
    return {counted_.line, counted_.characters + 1};
  }

  JsonCursor& cursor_;
  const std::string& file_;
  const Template& template_;
  RecordSink& sink_;
  long skip_;
  std::unordered_map<std::string, int> slots_;  // field names to their numbers
  std::array<bool, kSlotCount> named_{};
  int field_ = 0;
  size_t last_end_ = 0;
  Counted counted_, anchor_;

  State state_ = State::top;
  InputRecord record_;
  int fields_ = 0;
  SourcePlace fields_place_;
  bool seen_record_ = false, seen_keyword_ = false, seen_fields_ = false;
};

}  // namespace

void read_json(ImportInput& input, const std::string& file_name, const Template& t, RecordSink& sink) {
  // What export writes is read without the library; anything else is read
  // again from the start by the library, which alone tells its faults.
  long delivered = 0;
  if (input.rewindable()) {
    if (read_export_shaped_json(input, t, sink, delivered)) return;
    input.rewind();
  }
  while (input.held().size() < 3 && input.more(0)) {
  }
  if (input.held().starts_with("\xEF\xBB\xBF")) input.more(3);
  // A file of nothing but blanks holds no records.
  for (size_t at = 0;; ++at) {
    if (at == input.held().size() && !input.more(0)) return;
    const char c = input.held()[at];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
  }
  JsonCursor cursor(input);
  RecordEvents events(cursor, file_name, t, sink, delivered);
  Json::sax_parse(JsonChars(&cursor), JsonChars(), &events);
}

}  // namespace rec::tool
