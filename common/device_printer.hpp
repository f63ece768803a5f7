#pragma once
#include <string>

#include "printer.hpp"

namespace rec {

// The printer named by RECVIEW_PRINTER: a device or file path (a regular
// file is appended to), or "|command" to pipe the lines into a spooler such
// as lp; unset, /dev/lp0.
class DevicePrinter final : public Printer {
 public:
  ~DevicePrinter() override;
  void open() override;
  void send_line(std::string_view line) override;
  void close() override;

 private:
  int fd_ = -1;
  int child_ = -1;  // the spooler's process, when printing through a command
  std::string target_;
};

}  // namespace rec
