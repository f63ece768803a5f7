#pragma once
#include <string_view>

namespace rec {

// The line printer. Each line is sent as it stands, ended by CR LF; a fault
// is thrown as a failure carrying the matching error code.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual void open() = 0;
  virtual void send_line(std::string_view line) = 0;
  virtual void close() = 0;
};

}  // namespace rec
