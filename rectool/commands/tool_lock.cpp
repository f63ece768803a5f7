/*
 * Takes the data directory's lock at once if it is free, and otherwise throws DirectoryBusy or
 * waits.
 */
#include <string>

#include "rectool/commands/streams.hpp"

namespace rec::tool {

DirectoryBusy::DirectoryBusy()
    : Failure(code::permission_denied,
              "another program is writing the files of the data directory; nothing was changed (--no-wait)") {}

DataLock take_tool_lock(FileSystem& files, Streams streams) {
  if (auto lock = DataLock::try_take(files)) return std::move(*lock);
  if (!streams.wait_for_lock) throw DirectoryBusy();
  // Written before wait(), which can block: the user learns why nothing happens while it still
  // matters.
  streams.notices.write("rectool: another program is writing the files; waiting for it to finish\n");
  return DataLock::wait(files);
}

}  // namespace rec::tool
