/*
 * Turns records into CSV rows and CSV rows back into records. On the way out a row is the record
 * number and the trimmed slots as UTF-8. On the way in, CsvReader cuts the text into cells and
 * notes the line each begins on, and read_csv checks the header, fills up short rows and spreads
 * cells of several lines over the fields beneath. The sink then gets a record whose texts hold no
 * line ends. Errors are thrown as ImportError with the line, after earlier rows have already
 * reached the sink.
 */
#include "rectool/formats/csv_format.hpp"

#include "rectool/formats/column_names.hpp"
#include "rectool/formats/cp437_text.hpp"
#include "rectool/formats/vcard_mapping.hpp"
#include "record/record.hpp"

namespace rec::tool {

// The text goes out unquoted unless it holds a comma, a quote or a line end. The reader undoes
// exactly this: x,"y" is written as "x,""y""" and read back as x,"y".
void append_csv_cell(std::string& out, std::string_view text) {
  bool plain = true;
  for (char c : text)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') plain = false;
  if (plain) {
    out.append(text);
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The captions pass through the same quoting as values, so a comma in a label does not shift the
// columns.
std::string csv_header(const Template& t) {
  std::string out = "record";
  for (int slot = 0; slot < kSlotCount; ++slot) {
    out += ',';
    append_csv_cell(out, column_name(t, slot));
  }
  return out + "\r\n";
}

namespace {

// Zero bytes before the last visible character are part of the value and survive: A, zero, B,
// blank, blank keeps its first three bytes.
std::string_view trimmed(const unsigned char* bytes, int width) {
  int n = width;
  while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == 0)) --n;
  return {reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)};
}

}  // namespace

void append_csv_row(std::string& out, long number, const unsigned char* bytes) {
  out += std::to_string(number);
  std::string text;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    out += ',';
    text.clear();
    // Trimming comes before the conversion because slot widths count record bytes, and one byte
    // can become several in UTF-8.
    append_utf8(text, trimmed(bytes + Record::slot_offset(slot), Record::slot_width(slot)));
    append_csv_cell(out, text);
  }
  out += "\r\n";
}

CsvReader::CsvReader(ImportInput& input, std::string file_name) : in_(input), file_(std::move(file_name)) {}

CsvReader::CsvReader(std::string_view text, std::string file_name) : in_(text), file_(std::move(file_name)) {}

bool CsvReader::next(std::vector<std::string>& cells, std::vector<long>& lines) {
  // The row is parsed inside whole(), with line_ handed over beside it. read_row fills cells and
  // lines from index 0 and clears each cell first, so a repeated run leaves nothing of an earlier
  // one in them.
  return in_.whole(line_, [&] { return read_row(cells, lines); });
}

bool CsvReader::read_row(std::vector<std::string>& cells, std::vector<long>& lines) {
  // Empty lines hold no record; a file's last line end leaves one behind.
  while (!in_.past_end(in_.at) && (in_.text[in_.at] == '\n' || in_.text[in_.at] == '\r')) {
    // CR LF is stepped over as a pair, so that it raises line_ by one and not by two.
    if (in_.text[in_.at] == '\r' && !in_.past_end(in_.at + 1) && in_.text[in_.at + 1] == '\n') ++in_.at;
    ++in_.at;
    ++line_;
  }
  if (in_.past_end(in_.at)) return false;

  size_t n = 0;
  for (;;) {
    if (cells.size() <= n) cells.emplace_back(), lines.emplace_back();
    std::string& cell = cells[n];
    lines[n] = line_;
    cell.clear();
    // From here on n is the number of cells begun, which is also the column number, from 1, that
    // the messages below give.
    ++n;
    if (!in_.past_end(in_.at) && in_.text[in_.at] == '"') {
      // Kept for the message: a quote left open swallows the rest of the input, and the line where
      // that ends would not help to find it.
      const long opened_on = line_;
      ++in_.at;
      for (;;) {
        const size_t quote = in_.text.find('"', in_.at);
        if (quote == std::string_view::npos) {
          // The missing quote is reported only if require_end() returns; the bytes held so far do
          // not settle it.
          in_.require_end();
          throw ImportError(file_, {opened_on, 0}, "column " + std::to_string(n) + ": a quote is opened and never closed");
        }
        // Line ends inside quotes belong to the cell but still count as lines, or the places of
        // later cells and rows would be too low.
        for (size_t i = in_.at; i < quote; ++i)
          if (in_.text[i] == '\n' || (in_.text[i] == '\r' && (i + 1 == quote || in_.text[i + 1] != '\n'))) ++line_;
        cell.append(in_.text.substr(in_.at, quote - in_.at));
        in_.at = quote + 1;
        // A doubled quote adds one quote and the search goes on; a single one closes the cell. An
        // empty cell written as "" closes at once, its second quote having no third after it.
        if (!in_.past_end(in_.at) && in_.text[in_.at] == '"') {
          cell += '"';
          ++in_.at;
          continue;
        }
        break;
      }
      // After a closing quote only a comma, a line end or the end of input may follow, so "ab"c is
      // refused instead of being joined to abc.
      if (!in_.past_end(in_.at) && in_.text[in_.at] != ',' && in_.text[in_.at] != '\r' && in_.text[in_.at] != '\n')
        throw ImportError(file_, {line_, 0}, "column " + std::to_string(n) + ": text after the closing quote");
    } else {
      size_t until = in_.at;
      while (!in_.past_end(until) && in_.text[until] != ',' && in_.text[until] != '\r' && in_.text[until] != '\n') ++until;
      cell.assign(in_.text.substr(in_.at, until - in_.at));
      in_.at = until;
    }
    // A comma promises another cell, even an empty one: a row of a and a comma gives two cells.
    if (!in_.past_end(in_.at) && in_.text[in_.at] == ',') {
      ++in_.at;
      continue;
    }
    break;
  }
  if (!in_.past_end(in_.at)) {  // a line end
    if (in_.text[in_.at] == '\r' && !in_.past_end(in_.at + 1) && in_.text[in_.at + 1] == '\n') ++in_.at;
    ++in_.at;
    ++line_;
  }
  // Matters beyond the count: read_csv swaps old record texts into cells, and any left here past n
  // would turn up as values when it fills up a short row.
  cells.resize(n);
  lines.resize(n);
  return true;
}

namespace {

// The lines of a cell (ended by CR LF, LF or a lone CR), the empty ones at
// its end left off.
std::vector<std::string> lines_of(const std::string& cell) {
  // There is at least one line, even for an empty cell. Empty lines between others are kept: a,
  // LF, LF, b gives three lines, while a, LF, LF gives one.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '\r' || cell[i] == '\n') {
      if (cell[i] == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += cell[i];
    }
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

void read_csv(ImportInput& input, const std::string& file_name, const Template& t, RecordSink& sink) {
  constexpr size_t kColumns = kSlotCount + 1;
  CsvReader reader(input, file_name);
  std::vector<std::string> cells;
  std::vector<long> lines;
  if (!reader.next(cells, lines)) return;
  // Only the column count and the first two names are checked; the captions after them may read
  // differently from the template's.
  if (cells.size() != kColumns || cells[0] != "record" || cells[1] != "keyword") {
    std::string what = "the first row must be the header: record, keyword and the 23 field names (as export writes it)";
    if (cells.size() == 1 && cells[0].starts_with("record;keyword;"))
      what += "; this one is separated by semicolons, as a spreadsheet writes CSV where the comma is the decimal mark: "
              "save it with commas";
    throw ImportError(file_name, {lines[0], 0}, what);
  }
  InputRecord record;
  while (reader.next(cells, lines)) {
    if (cells.size() > kColumns)
      throw ImportError(file_name, {lines[0], 0},
                        std::to_string(cells.size()) + " columns, but a row holds " + std::to_string(kColumns) +
                            ": record, keyword and 23 fields");
    // A spreadsheet leaves off the empty cells at a row's end.
    lines.resize(kColumns, lines.back());
    // A row of 7,Smith,Ann becomes 25 cells, the last 22 empty. The added ones take the line of
    // the row's last cell, so that a message about them still points into the row.
    cells.resize(kColumns);
    record.place = {lines[0], 0};
    for (int slot = 0; slot < kSlotCount; ++slot) {
      // Column 0, the record number, is left out, so slot s comes from cell s + 1. All slots are
      // overwritten, which lets one record serve for every row.
      record.texts[static_cast<size_t>(slot)].swap(cells[static_cast<size_t>(slot) + 1]);
      record.places[static_cast<size_t>(slot)] = {lines[static_cast<size_t>(slot) + 1], 0};
    }
    // A cell of several lines, as a spreadsheet keeps a note, takes the
    // blank-label fields beneath its own.
    for (int slot = 0; slot < kSlotCount; ++slot) {
      std::string& text = record.texts[static_cast<size_t>(slot)];
      if (text.find('\n') == std::string::npos && text.find('\r') == std::string::npos) continue;
      const std::vector<std::string> parts = lines_of(text);
      // The keyword has no fields beneath it to spread into. For a field, the span must end within
      // the slots, as the loop below indexes with it unchecked.
      const int span = slot == 0 ? 1 : vcard_span(t, slot);
      int room = 1;
      while (room < span && record.texts[static_cast<size_t>(slot + room)].empty()) ++room;
      // Text already in a field beneath is not overwritten: with a span of 3 and the third field
      // filled, room is 2, so two lines fit and three are refused.
      if (parts.size() > static_cast<size_t>(room)) {
        const SourcePlace at = record.places[static_cast<size_t>(slot)];
        throw ImportError(file_name, at,
                          slot_description(t, slot) + ": a cell of " + std::to_string(parts.size()) + " lines, but " +
                              (room == 1 ? std::string("the field has no empty blank-label field beneath it")
                                         : "it and the empty blank-label fields beneath it hold " + std::to_string(room)));
      }
      // parts is a copy, so the cell can be overwritten while its lines are handed out. A single
      // line with a line end after it passes here too and loses that end.
      for (size_t k = 0; k < parts.size(); ++k) {
        record.texts[static_cast<size_t>(slot) + k] = parts[k];
        // Each line gets the place of the cell it came from, so a later message leads to that cell
        // and not to the empty one it filled.
        record.places[static_cast<size_t>(slot) + k] = record.places[static_cast<size_t>(slot)];
      }
      // Skips the fields just filled; with the loop's own step, a cell of three lines at slot 5
      // leads on to slot 8.
      slot += static_cast<int>(parts.size()) - 1;
    }
    sink.take(record);
  }
}

}  // namespace rec::tool
