#pragma once
// Mailing labels several across a page.
#include <optional>
#include <string>
#include <vector>

#include "ports/printer.hpp"
#include "record/catalogue.hpp"
#include "rectool/commands/streams.hpp"

namespace rec::tool {

struct LabelLayout {
  int across = 3;
  int width = 26;   // columns of one label
  int height = 6;   // lines of one label, its blank margin included
  int gap = 1;      // columns between two labels
  int page_width = 80;
  std::string fields;  // "" for the template's own name and address lines
};

// The lines of one label: each a list of slots whose texts share the line,
// separated by a blank ("1+2" is first and last name).
using LabelLines = std::vector<std::vector<int>>;

// Checks the layout against the page and reads its field list: a layout the
// page cannot hold, or a field list that names no slot, throws before any
// output.
LabelLines label_lines(const Template& t, const LabelLayout& layout);

class LabelSheet {
 public:
  LabelSheet(const LabelLayout& layout, LabelLines lines) : layout_(layout), lines_(std::move(lines)) {}
  // Takes the next record's label; a row of labels is laid out once it is full.
  void add(const unsigned char* record);
  // The text so far, the last row too, each line ended by "\n".
  std::string finish();

 private:
  void lay_out_row();
  LabelLayout layout_;
  LabelLines lines_;
  std::vector<std::vector<std::string>> row_;  // the row's labels, a line each
  std::string text_;
};

// Mailing labels of the records (of match, when given), as run_format.
int run_labels(FileSystem& files, std::optional<int> template_number, const LabelLayout& layout,
               const std::optional<std::string>& match, Printer* printer, Streams streams);

}  // namespace rec::tool
