#pragma once
#include <string_view>

namespace rec {

// What a printout goes out in: code page 437's bytes, as the PC's printer
// took them, or UTF-8, as a spooler of today (CUPS' lp) takes plain text.
enum class PrinterCharset { cp437, utf8 };

// The line printer. Each line is sent as it stands, ended by CR LF; a fault
// is thrown as a failure carrying the matching error code.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual void open() = 0;
  virtual void send_line(std::string_view line) = 0;
  virtual void close() = 0;
  // The character set the lines are to be in; the printer sends them as
  // they come.
  virtual PrinterCharset charset() const { return PrinterCharset::cp437; }
};

}  // namespace rec
