/*
 * Lists the records that hold a text, one line each with number and keyword. The text is converted
 * to the records' own code page and folded once, then matched against each record's bytes.
 */
#include "finder.hpp"

#include <cstdio>
#include <string>

#include "cp437_text.hpp"
#include "error.hpp"
#include "record.hpp"
#include "record_match.hpp"
#include "record_source.hpp"

namespace rec::tool {
namespace {

// The keyword as the screens show it, without its padding.
std::string shown_keyword(const unsigned char* bytes) {
  // Trailing zero bytes count as padding just as blanks do.
  int n = kKeywordWidth;
  while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == 0)) --n;
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (bytes[i] == 0) out += ' ';  // as on screen; only export keeps U+0000
    else out.append(utf8_of(bytes[i]));
  }
  return out;
}

}  // namespace

long find_records(FileSystem& files, const Template& t, std::string_view text, TextSink& out, TextSink& notices) {
  std::string pattern;
  std::string problem;
  // Fails before the record file is opened, so a text that cannot occur in a record produces no
  // output.
  if (!append_cp437(pattern, text, problem)) fail(code::illegal_function_call, "the text to find: " + problem);
  // Folding works on code page 437 bytes, so it has to follow the conversion.
  pattern = sort_folded(pattern);

  RecordSource source(files, record_file_of(files, t));
  long found = 0;
  std::string buffer;
  for_each_record(source, [&](long n, const unsigned char* bytes) {
    if (!record_holds(bytes, pattern)) return;
    ++found;
    char number[24];
    // Record 42 gives three blanks, 42 and two blanks. Even the longest 64-bit number, 20
    // characters, fits with the two blanks and the ending zero.
    std::snprintf(number, sizeof number, "%5ld  ", n);
    buffer += number;
    buffer += shown_keyword(bytes);
    buffer += '\n';
    if (buffer.size() >= (1 << 16)) out.write(buffer), buffer.clear();
  });
  out.write(buffer);
  if (const std::string notice = trailing_piece_notice(source); !notice.empty()) notices.write(notice);
  return found;
}

}  // namespace rec::tool
