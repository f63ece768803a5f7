/*
 * Takes the data directory's lock for a command, or throws DirectoryBusy telling how long it
 * waited.
 */
#include "rectool/commands/streams.hpp"

#include <string>

namespace rec::tool {

DirectoryBusy::DirectoryBusy(const std::string& how_long)
    : Failure(code::permission_denied,
              "another program is writing the files of the data directory; nothing was changed (" + how_long + ")") {}

DataLock take_tool_lock(FileSystem& files, Streams streams) {
  LockWait how;
  how.limit = streams.lock_wait;
  how.begins = [&] { streams.notices.write("rectool: another program is writing the files; waiting for it to finish\n"); };
  std::optional<DataLock> lock = DataLock::take(files, how);
  if (lock) return std::move(*lock);
  const long long ms = streams.lock_wait ? streams.lock_wait->count() : 0;
  if (ms == 0) throw DirectoryBusy("--no-wait");
  std::string seconds = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    // Adding 1000 and dropping the first digit keeps leading zeros: 1050 ms leaves 50, then
    // "1050", "050" and, without its last zero, "05", told as 1.05 seconds. The remainder is not
    // 0, so the loop stops at a digit.
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    seconds += "." + fraction;
  }
  throw DirectoryBusy("waited " + seconds + (ms == 1000 ? " second" : " seconds") + ", --wait");
}

}  // namespace rec::tool
