#pragma once
#include "program_starter.hpp"
#include "terminal.hpp"

namespace rec {

// Starts a program by exec in the current directory, the terminal handed
// over in the shell's modes with the screen as last drawn.
class TerminalProgramStarter final : public ProgramStarter {
 public:
  // Without a terminal (not expected) the program is exec'd as it is.
  explicit TerminalProgramStarter(Terminal* terminal) : terminal_(terminal) {}
  void start(const std::string& name) override;

 private:
  Terminal* terminal_;
};

}  // namespace rec
