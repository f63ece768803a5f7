#pragma once
// The scratch files this process has made and not yet put in place or
// removed. A program stopped by SIGINT, SIGTERM or SIGHUP removes them on
// its way out: otherwise a leftover named after our process id would stay
// for good, as no later run would know it for its own.
//
// The handler only unlinks fixed buffers, so it is safe at any moment. It
// is installed with the first scratch file for each of the three signals
// that still has its default action, and ends the process as that action
// would; a program with handlers of its own (the screen programs give the
// terminal back) calls remove_held_scratch_files from them.
#include <string>

namespace rec {

// The registry's place for path, or -1 when it has no room (the file is
// then merely not removed on a signal).
int hold_scratch_name(const std::string& path);
// The file was renamed into place or removed.
void release_scratch_name(int slot);
// Async-signal-safe.
void remove_held_scratch_files();

}  // namespace rec
