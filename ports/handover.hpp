#pragma once
#include <string>

namespace rec {

// How a program leaves: by becoming another of our programs (the menu
// starts the others, they all start the menu), or, when even that fails,
// by a plain report to the user.
class Handover {
 public:
  virtual ~Handover() = default;
  // Replaces the process with ./<program> in the current directory, started
  // without arguments; returns only in tests. A program that cannot be
  // started is thrown as a failure for the reason the system gave: "file
  // not found" when there is no such program.
  virtual void start(const std::string& program) = 0;
  // start("master"), where any failure is "file not found": the one thing
  // the error box says of a menu that cannot be started.
  void start_master();
  // The terminal restored, one line shown, a key awaited.
  virtual void plain_report(const std::string& line) = 0;
};

}  // namespace rec
