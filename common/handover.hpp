#pragma once
#include <string>

namespace rec {

// How a program leaves: by becoming the menu program, or, when even that
// fails, by a plain report to the user.
class Handover {
 public:
  virtual ~Handover() = default;
  // Replaces the process with ./master; returns only in tests. A failure to
  // start it is thrown as "file not found".
  virtual void start_master() = 0;
  // The terminal restored, one line shown, a key awaited.
  virtual void plain_report(const std::string& line) = 0;
};

}  // namespace rec
