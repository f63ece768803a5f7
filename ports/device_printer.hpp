#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "ports/printer.hpp"
#include "storage/file_system.hpp"

namespace rec {

// How long printing may stall before it is a time-out.
struct PrintTimeouts {
  // A printer that takes no byte for this long (a FIFO nobody reads, a
  // stalled device).
  std::chrono::milliseconds idle{10000};
  // A print command still running this long after its input ended; it is
  // then ended, with every process it started.
  std::chrono::milliseconds command_end{30000};
};

// The printer named by RECVIEW_PRINTER: a device or file path (a regular
// file is appended to, and created when missing; nothing is ever created
// under /dev or through a link; never one of the data directory's own
// files or programs, which the output guard refuses), or "|command" to pipe the lines into a spooler such as lp,
// run by /bin/sh -c; unset or empty, /dev/lp0. Failures carry the error
// box's codes: cannot open, or the spooler failing, is a device fault;
// ENOSPC from a character device is out of paper; EIO is a device error; a
// time-out and anything else the general message.
class DevicePrinter final : public Printer {
 public:
  DevicePrinter() = default;
  // A given target and time-outs, for tests; the default constructor reads
  // the environment at open().
  explicit DevicePrinter(std::string target, PrintTimeouts timeouts = {}, PrinterCharset charset = PrinterCharset::cp437)
      : target_(std::move(target)), fixed_target_(true), timeouts_(timeouts), charset_(charset) {}
  ~DevicePrinter() override;
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;

  void open() override;
  void send_line(std::string_view line) override;
  void close() override;
  // RECVIEW_PRINTER_CHARSET's, or the one given with a fixed target.
  PrinterCharset charset() const override;

 private:
  void open_device(const std::string& path);
  void start_spooler(const std::string& command);
  void write_all(std::string_view bytes);
  // The spooler's wait status once it has ended by itself (-1 if it could
  // not be waited for), waiting at most grace; nothing when it was still
  // running then and so was ended.
  std::optional<int> finish_spooler(std::chrono::milliseconds grace);

  int fd_ = -1;
  pid_t child_ = -1;  // the spooler's process, when printing through a command
  bool character_device_ = false;
  std::string target_;
  bool fixed_target_ = false;
  PrintTimeouts timeouts_;
  FileSystem* files_ = &posix_files();
  PrinterCharset charset_ = PrinterCharset::cp437;
};

}  // namespace rec
