#include "rectool/commands/page_output.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "rectool/formats/cp437_text.hpp"
#include "record/error.hpp"

namespace rec::tool {

void deliver(std::string_view text, PageTarget target) {
  if (!target.printer) {
    target.out.write(text);
    return;
  }
  // In UTF-8 the text goes as it is, once it is known to be printable in
  // either set: the record's bytes in it are already their code page 437
  // characters (byte 0 becomes a blank, as the screen shows it), and its form
  // feeds stay form feeds.
  const bool utf8 = target.printer->charset() == PrinterCharset::utf8;
  std::vector<std::string> lines;
  long number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // A form feed (a new page, as a letter may end) is the printer's byte
    // 0x0C, the one code page 437 draws as U+2640.
    const std::string as_written(line);
    std::string paged;
    if (line.find('\f') != std::string_view::npos) {
      for (char c : line) paged += c == '\f' ? std::string_view("\u2640") : std::string_view(&c, 1);
      line = paged;
    }
    std::string bytes, problem;
    if (!append_cp437(bytes, line, problem))
      fail(code::illegal_function_call, "line " + std::to_string(number) + " of the output cannot be printed: " + problem);
    if (utf8) {
      bytes = as_written;
      std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    }
    lines.push_back(std::move(bytes));
  }
  target.printer->open();
  for (const std::string& line : lines) target.printer->send_line(line);
  target.printer->close();
}

}  // namespace rec::tool
