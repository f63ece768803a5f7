#pragma once
#include <sys/types.h>

#include <string>

#include "printer.hpp"

namespace rec {

// The printer named by RECVIEW_PRINTER: a device or file path (a regular
// file is appended to; it is never created), or "|command" to pipe the
// lines into a spooler such as lp, run by /bin/sh -c; unset or empty,
// /dev/lp0. Failures carry the error box's codes: cannot open, or the
// spooler failing, is a device fault; ENOSPC from a character device is
// out of paper; EIO is a device error; anything else the general message.
class DevicePrinter final : public Printer {
 public:
  DevicePrinter() = default;
  // A given target, for tests; the default constructor reads the environment at open().
  explicit DevicePrinter(std::string target) : target_(std::move(target)), fixed_target_(true) {}
  ~DevicePrinter() override;
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;

  void open() override;
  void send_line(std::string_view line) override;
  void close() override;

 private:
  void open_device(const std::string& path);
  void start_spooler(const std::string& command);
  void write_all(std::string_view bytes);
  // The spooler's exit, once it has ended; -1 when it could not be waited for.
  int reap_spooler();

  int fd_ = -1;
  pid_t child_ = -1;  // the spooler's process, when printing through a command
  bool character_device_ = false;
  std::string target_;
  bool fixed_target_ = false;
};

}  // namespace rec
