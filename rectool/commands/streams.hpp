#pragma once
// What every command is given and gives back: where its output and notices
// go, the lock it writes under, and its exit status.
#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "record/error.hpp"
#include "rectool/commands/text_sink.hpp"
#include "storage/data_lock.hpp"
#include "storage/file_system.hpp"

namespace rec::tool {

struct Streams {
  TextSink& out;
  TextSink& notices;
  // While another program writes in the data directory: wait for it (with a
  // notice) at most this long (--wait; 0 is --no-wait), for ever without.
  std::optional<std::chrono::milliseconds> lock_wait = std::nullopt;
};

// The data directory's lock for a command that writes; a lock another
// program holds for longer than streams.lock_wait throws DirectoryBusy.
DataLock take_tool_lock(FileSystem& files, Streams streams);

struct DirectoryBusy : Failure {
  explicit DirectoryBusy(const std::string& how_long);
};

// The exit status when the directory stayed busy for as long as rectool
// was to wait (--wait, --no-wait).
inline constexpr int kBusyStatus = 3;

// The exit status of a change that was made although a step after it
// failed (a sync, the counter, the line that tells it): never the status
// that promises nothing changed, or the user makes the change again. A
// sync that settled a conflict ends with it too: done, and something to
// look at.
inline constexpr int kDoneButStatus = 4;

// The exit status of a command that threw, as grep's: 1 for an input the
// import refuses (an answer about the data), kBusyStatus for the lock
// another program holds, kDoneButStatus for a DoneBut, 2 for any other
// trouble.
int status_of_failure(const std::exception_ptr& failure);

// Tells a change that has been made; a failure to tell it is a DoneBut
// naming done (by default the text itself).
void confirm(TextSink& sink, const std::string& text, const std::string& done = "");

}  // namespace rec::tool
