#pragma once
#include <string>

namespace rec {

// How the menu hands the terminal to one of the programs.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Replaces the process with ./<name>, started without arguments; returns
  // only in tests. A program that cannot be started is thrown as a failure:
  // "file not found" when there is no such program.
  virtual void start(const std::string& name) = 0;
};

}  // namespace rec
