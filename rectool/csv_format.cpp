/*
 * Writes CSV cells and a header, and reads CSV rows from an input that arrives in pieces. The
 * reader parses a row straight from the bytes held; on running out of them it throws RowGoesOn,
 * and next() fetches more and parses that row again from its start. read_csv checks the header,
 * then hands one reused InputRecord to the sink for each further row. A bad row throws
 * ImportError, by which time the sink has already taken the rows before it.
 */
#include "csv_format.hpp"

#include "column_names.hpp"

namespace rec::tool {

// Quotes are added only where the text would otherwise break the row, and inner quotes are
// doubled: a "b", c becomes "a ""b"", c".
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

std::string csv_header(const Template& t) {
  std::string out = "record";
  for (int slot = 0; slot < kSlotCount; ++slot) {
    out += ',';
    append_csv_cell(out, column_name(t, slot));
  }
  return out + "\r\n";
}

namespace {
// A row runs on past the bytes held: it is read again with more of it.
struct RowGoesOn {};
}  // namespace

CsvReader::CsvReader(ImportInput& input, std::string file_name)
    : input_(input), text_(input.held()), file_(std::move(file_name)) {}

// input_ refers to *own_, so own_ must be declared before it in the class: members are initialised
// in declaration order.
CsvReader::CsvReader(std::string_view text, std::string file_name)
    : own_(std::make_unique<ImportInput>(text)), input_(*own_), text_(input_.held()), file_(std::move(file_name)) {}

// True means the real end of the input. At the end of the held bytes with more to come it throws
// instead: a held 12 may be the start of 123, and taking it as a whole cell would cut the value.
bool CsvReader::past_end(size_t at) const {
  if (at < text_.size()) return false;
  if (!ended_) throw RowGoesOn{};
  return true;
}

void CsvReader::fill(size_t used) {
  ended_ = !input_.more(used);
  // The view is taken anew after more(), and at_ restarts at 0 because the used bytes are gone
  // from its front.
  text_ = input_.held();
  at_ = 0;
}

bool CsvReader::next(std::vector<std::string>& cells, std::vector<long>& lines) {
  // A UTF-8 byte order mark can be ruled out only with three bytes held or the input ended. Left
  // in, it would become part of the first header name.
  if (!started_) {
    while (text_.size() < 3 && !ended_) fill(0);
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    started_ = true;
  }
  for (;;) {
    const size_t start = at_;
    const long start_line = line_;
    try {
      return read_row(cells, lines);
    } catch (const RowGoesOn&) {
      fill(start);  // only the row's own bytes stay held
      // The abandoned attempt may have counted line ends inside the row; without this reset they
      // would count twice.
      line_ = start_line;
    }
  }
}

bool CsvReader::read_row(std::vector<std::string>& cells, std::vector<long>& lines) {
  // Empty lines hold no record; a file's last line end leaves one behind.
  while (!past_end(at_) && (text_[at_] == '\n' || text_[at_] == '\r')) {
    if (text_[at_] == '\r' && !past_end(at_ + 1) && text_[at_ + 1] == '\n') ++at_;
    ++at_;
    ++line_;
  }
  if (past_end(at_)) return false;

  size_t n = 0;
  for (;;) {
    // Cells of the previous row or attempt are reused, which is why each is cleared before it is
    // filled.
    if (cells.size() <= n) cells.emplace_back(), lines.emplace_back();
    std::string& cell = cells[n];
    lines[n] = line_;
    cell.clear();
    ++n;
    if (!past_end(at_) && text_[at_] == '"') {
      const long opened_on = line_;
      ++at_;
      for (;;) {
        const size_t quote = text_.find('"', at_);
        if (quote == std::string_view::npos && !ended_) throw RowGoesOn{};
        if (quote == std::string_view::npos)
          throw ImportError(file_, {opened_on, 0}, "column " + std::to_string(n) + ": a quote is opened and never closed");
        // CR LF counts as one line, at its LF; a CR counts by itself when no LF follows it within
        // this piece.
        for (size_t i = at_; i < quote; ++i)
          if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 == quote || text_[i + 1] != '\n'))) ++line_;
        cell.append(text_.substr(at_, quote - at_));
        at_ = quote + 1;
        // A second quote right after the first stands for one quote in the text: for "a""b" the
        // loop adds a, then a quote, then b.
        if (!past_end(at_) && text_[at_] == '"') {
          cell += '"';
          ++at_;
          continue;
        }
        break;
      }
      if (!past_end(at_) && text_[at_] != ',' && text_[at_] != '\r' && text_[at_] != '\n')
        throw ImportError(file_, {line_, 0}, "column " + std::to_string(n) + ": text after the closing quote");
    } else {
      size_t until = at_;
      while (!past_end(until) && text_[until] != ',' && text_[until] != '\r' && text_[until] != '\n') ++until;
      cell.assign(text_.substr(at_, until - at_));
      at_ = until;
    }
    if (!past_end(at_) && text_[at_] == ',') {
      ++at_;
      continue;
    }
    break;
  }
  if (!past_end(at_)) {  // a line end
    if (text_[at_] == '\r' && !past_end(at_ + 1) && text_[at_ + 1] == '\n') ++at_;
    ++at_;
    ++line_;
  }
  // Drops what a longer row before this one left behind, so that the size is this row's column
  // count.
  cells.resize(n);
  lines.resize(n);
  return true;
}

void read_csv(ImportInput& input, const std::string& file_name, RecordSink& sink) {
  constexpr size_t kColumns = kSlotCount + 1;
  CsvReader reader(input, file_name);
  std::vector<std::string> cells;
  std::vector<long> lines;
  // An input without any row is no error; the sink simply gets nothing.
  if (!reader.next(cells, lines)) return;
  if (cells.size() != kColumns || cells[0] != "record" || cells[1] != "keyword")
    throw ImportError(file_name, {lines[0], 0},
                      "the first row must be the header: record, keyword and the 23 field names (as export writes it)");
  InputRecord record;
  while (reader.next(cells, lines)) {
    if (cells.size() != kColumns)
      throw ImportError(file_name, {lines[0], 0},
                        std::to_string(cells.size()) + " columns, but a row holds " + std::to_string(kColumns) +
                            ": record, keyword and 23 fields");
    record.place = {lines[0], 0};
    for (int slot = 0; slot < kSlotCount; ++slot) {
      // The swap saves a copy and gives the reader the record's old strings to fill next. Cell 0,
      // the record number, is not passed on, hence the + 1.
      record.texts[static_cast<size_t>(slot)].swap(cells[static_cast<size_t>(slot) + 1]);
      record.places[static_cast<size_t>(slot)] = {lines[static_cast<size_t>(slot) + 1], 0};
    }
    sink.take(record);
  }
}

}  // namespace rec::tool
