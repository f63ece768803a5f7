/*
 * Picks the printer's character set from an environment setting and turns record bytes into it.
 */
#include "ports/printer_charset.hpp"

#include <cctype>
#include <cstdlib>

#include "record/cp437.hpp"

namespace rec {

PrinterCharset printer_charset_named(const char* setting) {
  std::string folded;
  // A null setting reads as empty text and so ends as code page 437; "UTF-8" folds to "utf8".
  for (const char* p = setting ? setting : ""; *p; ++p)
    if (*p != '-') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return folded == "utf8" ? PrinterCharset::utf8 : PrinterCharset::cp437;
}

PrinterCharset printer_charset_from_environment() { return printer_charset_named(std::getenv("RECVIEW_PRINTER_CHARSET")); }

std::string printed_bytes(std::string_view record_bytes, PrinterCharset charset) {
  if (charset == PrinterCharset::cp437) return std::string(record_bytes);
  std::string out;
  // A lower bound only: characters beyond ASCII take two or three bytes in UTF-8.
  out.reserve(record_bytes.size());
  for (const char byte : record_bytes) out += utf8(cp437_to_unicode(static_cast<unsigned char>(byte)));
  return out;
}

}  // namespace rec
