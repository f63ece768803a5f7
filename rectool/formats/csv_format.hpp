#pragma once
// Comma-separated values as RFC 4180 has them: cells quoted when they hold a
// comma, a quote or a line end, quotes doubled inside, rows ended by CR LF.
#include <string>
#include <string_view>
#include <vector>

#include "record/catalogue.hpp"
#include "rectool/formats/import_input.hpp"
#include "rectool/formats/input_record.hpp"

namespace rec::tool {

// Appends one cell, quoted only where it must be.
void append_csv_cell(std::string& out, std::string_view text);

// "record,keyword," and the template's 23 column names, with CR LF.
std::string csv_header(const Template& t);

// One record's row, CR LF included, each text's trailing blanks and zero
// bytes trimmed.
void append_csv_row(std::string& out, long number, const unsigned char* bytes);

// Reads rows one at a time. A byte order mark is skipped; CR LF, LF and a
// lone CR all end a row; rows that are entirely empty are passed over.
class CsvReader {
 public:
  CsvReader(ImportInput& input, std::string file_name);
  CsvReader(std::string_view text, std::string file_name);
  // The next row's cells and the line each cell begins on; false at the end.
  // A quote that is never closed, or text after a closing quote, throws
  // ImportError.
  bool next(std::vector<std::string>& cells, std::vector<long>& lines);
  long line() const { return line_; }

 private:
  bool read_row(std::vector<std::string>& cells, std::vector<long>& lines);

  HeldText in_;
  std::string file_;
  long line_ = 1;
};

// Reads a whole CSV import file: the header row (25 columns beginning with
// "record" and "keyword"; the labels are not compared, so records may move
// between templates), then one record a row. The record column is not read:
// imported records are appended in file order. A row whose last empty
// cells are left off has them blank; a cell of several lines in a field of
// t with blank-label fields beneath it is spread over them, a line each,
// where their own cells are empty.
void read_csv(ImportInput& input, const std::string& file_name, const Template& t, RecordSink& sink);

}  // namespace rec::tool
