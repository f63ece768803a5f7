/*
 * Scans a record file once, in file order, and writes a line for each record the selection
 * accepts. Lines gather in a buffer that goes to the sink in pieces, and a trailing piece of the
 * file is reported after them. The count returned becomes run_find's exit status.
 */
#include "rectool/commands/finder.hpp"

#include <cstdio>
#include <string>

#include "rectool/commands/record_selection.hpp"
#include "rectool/commands/record_source.hpp"
#include "rectool/commands/template_choice.hpp"
#include "rectool/formats/shown_text.hpp"

namespace rec::tool {

long find_records(FileSystem& files, const Template& t, std::string_view text, TextSink& out, TextSink& notices) {
  const RecordSelection selected(std::string(text), "the text to find");

  RecordReader source(files, record_file_of(files, t));
  long found = 0;
  std::string buffer;
  source.for_each_record([&](long n, const unsigned char* bytes) {
    if (!selected(bytes)) return;
    ++found;
    char number[24];
    // The longest 64-bit number takes 20 characters; with two blanks and the closing zero that is
    // 23, within the 24.
    std::snprintf(number, sizeof number, "%5ld  ", n);
    buffer += number;
    buffer += shown_text(bytes, 0);
    buffer += '\n';
    if (buffer.size() >= (1 << 16)) out.write(buffer), buffer.clear();
  });
  out.write(buffer);
  if (const std::string notice = trailing_piece_notice(source); !notice.empty()) notices.write(notice);
  return found;
}

int run_find(FileSystem& files, std::optional<int> template_number, const std::string& text, Streams streams) {
  const Template& t = choose_template(files, template_number);
  require_record_file(files, t);
  return find_records(files, t, text, streams.out, streams.notices) > 0 ? 0 : 1;
}

}  // namespace rec::tool
