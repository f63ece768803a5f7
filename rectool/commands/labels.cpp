/*
 * Turns records into address labels set side by side in columns of equal width. run_labels has
 * label_lines check the layout and read the field list before it looks for the record file, then
 * passes each selected record to a LabelSheet. The sheet holds finished labels until a row is
 * full, then turns that row into lines of text. finish lays out a last, partly filled row and
 * moves the text out, so it comes once, after the last add. Nothing is delivered until the whole
 * record file has been read.
 */
#include "rectool/commands/labels.hpp"

#include "record/error.hpp"
#include "record/record.hpp"
#include "rectool/commands/page_output.hpp"
#include "rectool/commands/record_selection.hpp"
#include "rectool/commands/record_source.hpp"
#include "rectool/commands/template_choice.hpp"
#include "rectool/formats/column_names.hpp"
#include "rectool/formats/cp437_text.hpp"
#include "rectool/formats/shown_text.hpp"

namespace rec::tool {
namespace {

// The name and address lines of the templates that hold them.
const char* default_fields(const Template& t) {
  // A comma starts a new label line and + joins fields on one line. Null makes label_lines ask for
  // --fields.
  switch (t.number) {
    case 1: return "1+2,10,11";
    case 7: return "3,4,6,7";
    case 8: return "3,4,5";
    case 10: return "1+2,5,6";
    default: return nullptr;
  }
}

[[noreturn]] void refuse(const std::string& what) { fail(code::illegal_function_call, what); }

int slot_of(std::string_view item, std::string_view list) {
  const int n = slot_number(item);
  if (n < 0)
    refuse("--fields " + std::string(list) + ": '" + std::string(item) +
           "' is neither a field number (1 to 23) nor keyword; fields that share a line are joined by +");
  return n;
}


}  // namespace

LabelLines label_lines(const Template& t, const LabelLayout& l) {
  if (l.across < 1) refuse("--across " + std::to_string(l.across) + ": a page holds at least one label across");
  if (l.width < 1) refuse("--width " + std::to_string(l.width) + ": a label is at least one column wide");
  if (l.height < 1) refuse("--height " + std::to_string(l.height) + ": a label is at least one line high");
  if (l.gap < 0) refuse("--gap " + std::to_string(l.gap) + ": the gap cannot be negative");
  if (l.page_width < 1) refuse("--page-width " + std::to_string(l.page_width) + ": a page is at least one column wide");
  // The defaults need 3 * 26 + 2 * 1 = 80 columns, exactly the default page width. The casts come
  // before the products, which could be too large for an int.
  const long needed = static_cast<long>(l.across) * l.width + static_cast<long>(l.across - 1) * l.gap;
  if (needed > l.page_width)
    refuse(std::to_string(l.across) + " labels of " + std::to_string(l.width) + " columns with gaps of " +
           std::to_string(l.gap) + " need " + std::to_string(needed) + " columns, but the page has " +
           std::to_string(l.page_width) + " (--page-width)");
  std::string list = l.fields;
  if (list.empty()) {
    const char* given = default_fields(t);
    if (!given)
      refuse("template " + std::to_string(t.number) + " (" + t.name +
             ") has no name and address fields: name the label's fields with --fields");
    list = given;
  }
  LabelLines lines;
  std::string_view rest(list);
  while (true) {
    const size_t comma = rest.find(',');
    std::string_view line = rest.substr(0, comma);
    lines.emplace_back();
    // "1+2,10,11" gives three lines, the first with two slots. In both loops the last item has no
    // separator behind it, so it is taken before the test that breaks.
    while (true) {
      const size_t plus = line.find('+');
      lines.back().push_back(slot_of(line.substr(0, plus), list));
      if (plus == std::string_view::npos) break;
      line.remove_prefix(plus + 1);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return lines;
}

void LabelSheet::add(const unsigned char* record) {
  std::vector<std::string> label;
  for (const std::vector<int>& slots : lines_) {
    std::string line;
    for (int slot : slots) {
      const std::string text = shown_text(record, slot);
      // An empty field adds no blank either, so a missing first name does not indent the last
      // name.
      if (text.empty()) continue;
      if (!line.empty()) line += ' ';
      line += text;
    }
    // Blank lines close up; what the label cannot hold is cut.
    if (line.empty() || static_cast<int>(label.size()) == layout_.height) continue;
    // The cut must come before lay_out_row pads the line: text longer than width and gap together
    // would make the padding negative, which as a size_t is an enormous count.
    line.resize(prefix_bytes(line, layout_.width));
    label.push_back(std::move(line));
  }
  // A record whose chosen fields are all blank still takes its place in the row, as an empty
  // label.
  row_.push_back(std::move(label));
  if (static_cast<int>(row_.size()) == layout_.across) lay_out_row();
}

void LabelSheet::lay_out_row() {
  // A row always takes height lines, however few its labels fill, so that every row starts at the
  // same distance from the one before.
  for (int i = 0; i < layout_.height; ++i) {
    std::string line;
    for (size_t c = 0; c < row_.size(); ++c) {
      const auto& label = row_[c];
      const std::string text = static_cast<size_t>(i) < label.size() ? label[static_cast<size_t>(i)] : "";
      line += text;
      if (c + 1 == row_.size()) break;
      // Padding counts characters, not bytes, since one UTF-8 character may take several bytes.
      // With width 26 and gap 1, a text of 10 characters gets 17 blanks, and the next label starts
      // 27 columns after this one.
      line.append(static_cast<size_t>(layout_.width - count_characters(text) + layout_.gap), ' ');
    }
    while (line.ends_with(' ')) line.pop_back();
    text_ += line + "\n";
  }
  row_.clear();
}

std::string LabelSheet::finish() {
  // When the labels fill their rows exactly, nothing is waiting here; laying out an empty row
  // would add height blank lines.
  if (!row_.empty()) lay_out_row();
  return std::move(text_);
}

int run_labels(FileSystem& files, std::optional<int> template_number, const LabelLayout& layout,
               const std::optional<std::string>& match, Printer* printer, Streams streams) {
  const Template& t = choose_template(files, template_number);
  const RecordSelection selected(match);
  LabelSheet sheet(layout, label_lines(t, layout));
  require_record_file(files, t);
  RecordReader source(files, record_file_of(files, t));
  long chosen = 0;
  source.for_each_record([&](long, const unsigned char* bytes) {
    if (!selected(bytes)) return;
    sheet.add(bytes);
    ++chosen;
  });
  // As find: a --match that selects nothing is an answer, not a letter.
  if (match && chosen == 0) return 1;
  deliver(sheet.finish(), {streams.out, printer});
  if (const std::string notice = trailing_piece_notice(source); !notice.empty()) streams.notices.write(notice);
  return 0;
}

}  // namespace rec::tool
