/*
 * Fills a text template once for each selected record and delivers the results as one text. The
 * MergeTemplate constructor takes the template apart once, into literal pieces and slot numbers,
 * and throws at the first bad placeholder, so fill has only to walk the pieces and append.
 * run_format builds the MergeTemplate before it looks for the record file, and gathers all the
 * letters in memory before delivering any.
 */
#include "rectool/commands/mail_merge.hpp"

#include "record/error.hpp"
#include "record/record.hpp"
#include "rectool/commands/page_output.hpp"
#include "rectool/commands/record_selection.hpp"
#include "rectool/commands/record_source.hpp"
#include "rectool/commands/template_choice.hpp"
#include "rectool/formats/column_names.hpp"
#include "rectool/formats/import_input.hpp"
#include "rectool/formats/input_record.hpp"
#include "rectool/formats/shown_text.hpp"

namespace rec::tool {
namespace {

// The result is a view into the caller's text, which must outlive it. Only blanks and tabs are
// removed.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The slot a placeholder names, or -1.
int slot_named(const Template& t, std::string_view name) {
  // Numbers and keywords come first, so a caption spelled like one of them cannot take its place.
  if (const int n = slot_number(name); n >= 0) return n;
  for (int k = 1; k <= kFieldCount; ++k) {
    const std::string column = column_name(t, k);
    // Without its colon, a caption loses the blank before it too ("Description :").
    if (name == column || (column.ends_with(':') && name == trimmed(std::string_view(column).substr(0, column.size() - 1))))
      return k;
  }
  return -1;
}

}  // namespace

MergeTemplate::MergeTemplate(const Template& t, std::string_view text, const std::string& file_name) {
  // A letter the user wrote, refused as import refuses its input.
  if (text.empty()) throw ImportError(file_name, SourcePlace{}, "the template is empty: there is nothing to fill in");
  long line = 1;
  auto refuse = [&](const std::string& what) { throw ImportError(file_name, SourcePlace{line, 0}, what); };
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find("{{", at);
    const size_t literal_end = open == std::string_view::npos ? text.size() : open;
    const std::string_view literal = text.substr(at, literal_end - at);
    // Counting line ends in the literals is enough, because a placeholder that runs over a line
    // end is refused below.
    for (char c : literal) line += c == '\n' ? 1 : 0;
    if (!literal.empty()) pieces_.push_back({std::string(literal), -1});
    if (open == std::string_view::npos) break;
    const size_t close = text.find("}}", open + 2);
    const size_t line_end = text.find('\n', open);
    // On a last line without "\n", line_end is npos, the largest value, so a close that was found
    // is never past it.
    if (close == std::string_view::npos || close > line_end) refuse("a {{ without its }} on the same line");
    const std::string_view name = trimmed(text.substr(open + 2, close - open - 2));
    const int slot = slot_named(t, name);
    if (slot < 0)
      refuse("{{" + std::string(name) + "}} is no placeholder of template " + std::to_string(t.number) + " (" + t.name +
             "): use {{keyword}}, {{1}} to {{23}} or a caption as the CSV header spells it");
    pieces_.push_back({"", slot});
    at = close + 2;
  }
}

// Appends without clearing out or adding a separator. run_format passes the same string for each
// record, so any line end or form feed between two letters must stand in the template itself.
void MergeTemplate::fill(std::string& out, const unsigned char* record) const {
  for (const Piece& p : pieces_) {
    // Only a negative slot marks a literal; 0 is a slot like the others.
    if (p.slot < 0) out += p.text;
    else out += shown_text(record, p.slot);
  }
}

int run_format(FileSystem& files, std::optional<int> template_number, const std::string& template_path,
               const std::string& template_name, const std::optional<std::string>& match, Printer* printer,
               Streams streams) {
  const Template& t = choose_template(files, template_number);
  const RecordSelection selected(match);
  const MergeTemplate letter(t, read_import_file(files, template_path, template_name), template_name);
  require_record_file(files, t);
  RecordReader source(files, record_file_of(files, t));
  long chosen = 0;
  std::string text;
  source.for_each_record([&](long, const unsigned char* bytes) {
    if (!selected(bytes)) return;
    letter.fill(text, bytes);
    ++chosen;
  });
  // As find: a --match that selects nothing is an answer, not a letter.
  if (match && chosen == 0) return 1;
  deliver(text, {streams.out, printer});
  if (const std::string notice = trailing_piece_notice(source); !notice.empty()) streams.notices.write(notice);
  return 0;
}

}  // namespace rec::tool
