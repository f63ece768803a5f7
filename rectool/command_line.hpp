#pragma once
// rectool's command line: the options of each command, and the command run
// in the data directory it names. The one file that includes CLI11, which
// is slow to compile.

namespace rec::tool {

// The exit status.
int run_command_line(int argc, char** argv);

}  // namespace rec::tool
