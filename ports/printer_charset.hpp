#pragma once
// The character set a printout goes out in, and a record's bytes in it.
#include <string>
#include <string_view>

#include "ports/printer.hpp"

namespace rec {

// RECVIEW_PRINTER_CHARSET's value: UTF-8 (in any case, the hyphen optional);
// anything else, unset too, is code page 437, as the printer always took it.
PrinterCharset printer_charset_named(const char* setting);
PrinterCharset printer_charset_from_environment();

// A record's bytes as a printer in that character set takes them: in UTF-8
// each byte becomes its code page 437 character, the control bytes the
// glyphs the screen shows and byte 0 a blank; in code page 437 they go as
// they are.
std::string printed_bytes(std::string_view record_bytes, PrinterCharset charset);

}  // namespace rec
