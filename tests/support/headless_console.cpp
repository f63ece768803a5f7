/*
 * Stands in for the user, the speaker, the printer, the next program and the disk, so that console
 * code can run inside a test process. A test queues keys and arms faults, runs the code, then
 * reads back what the recorders, the screen and the temporary directory hold. Every overridden
 * file call passes through trip, which counts it and decides whether it fails; otherwise the real
 * call is made. Keys are used up in order, and a wait on an empty script throws instead of
 * blocking.
 */
#include "headless_console.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "record/record.hpp"

namespace rec::test {

// Pauses are dropped here, and an empty script simply means no key; only the waiting calls throw
// at the end.
std::optional<Key> ScriptedKeys::poll() {
  while (!keys.empty() && keys.front() == pause) keys.pop_front();
  if (keys.empty()) return std::nullopt;
  Key k = keys.front();
  keys.pop_front();
  return k;
}

// A wait without a limit outlasts any pause, so pauses are skipped. The throw keeps a script that
// is too short from hanging the test.
Key ScriptedKeys::wait_key() {
  while (!keys.empty() && keys.front() == pause) keys.pop_front();
  if (keys.empty()) throw InputEnded{};
  Key k = keys.front();
  keys.pop_front();
  return k;
}

// The limit is ignored and no time passes. Each call uses up one entry: with pause, pause, "a" two
// calls return nothing and the third returns "a", where wait_key would return "a" at once.
std::optional<Key> ScriptedKeys::wait_key_for(std::chrono::milliseconds) {
  if (keys.empty()) throw InputEnded{};
  Key k = keys.front();
  keys.pop_front();
  if (k == pause) return std::nullopt;
  return k;
}

// An alert is a 400 hertz tone directly followed by one of 200, both of the given length. Writing
// the bound as i + 1 keeps an empty list from wrapping below zero.
int RecordedSound::alerts(int ticks) const {
  int n = 0;
  for (size_t i = 0; i + 1 < events.size(); ++i)
    if (events[i] == Event{400, ticks} && events[i + 1] == Event{200, ticks}) ++n;
  return n;
}

int RecordedSound::beeps() const {
  int n = 0;
  for (const auto& e : events) n += e.hertz == 0;
  return n;
}

// The line is counted before the check, so fail_on_line 1 means the first line, and the failing
// line is counted though its bytes are not yet stored.
void RecordedPrinter::send_line(std::string_view line) {
  ++lines;
  if (fail_on_line == lines) fail(fail_code, "printer fault");
  bytes.append(line);
  bytes.append("\r\n");
}

// The hook runs first, so when it throws, the program is not listed as started.
void RecordedHandover::start(const std::string& program) {
  if (on_start) on_start(program);
  started.push_back(program);
  if (program == "master") ++master_starts;
}

// The names are looked up by the enum's value, so they must stay in the order of FileCall and grow
// together with kFileCallKinds.
const char* file_call_name(FileCall call) {
  static constexpr const char* names[kFileCallKinds] = {
      "open", "pread", "pwrite", "size", "fsync", "close", "rename", "unlink", "ftruncate", "list",
      "lock", "status", "path_status", "change_mode", "real_path", "pwritev", "map", "unmap", "start_writeback"};
  return names[static_cast<size_t>(call)];
}

// After arm_kind(FileCall::fsync, 2, EIO), the calls open, fsync, pwrite, fsync fail at the
// fourth, the second of its kind. Other kinds count as -1, which never matches there. The match is
// exact, so later calls go through again. The hook runs before any count moves, hence calls + 1.
bool FaultyFiles::trip(FileCall kind) {
  if (before_call) before_call(kind, calls + 1);
  ++calls;
  const int nth_of_kind = ++calls_of[static_cast<size_t>(kind)];
  const int counted = only ? (*only == kind ? nth_of_kind : -1) : calls;
  if (fail_at != 0 && counted == fail_at) {
    failed = true;
    failed_call = kind;
    errno = error;
    return true;
  }
  return false;
}

int FaultyFiles::open(const std::string& path, int flags, mode_t mode) {
  return trip(FileCall::open) ? -1 : real_.open(path, flags, mode);
}
ssize_t FaultyFiles::pread(int fd, void* buf, size_t n, off_t at) {
  return trip(FileCall::pread) ? -1 : real_.pread(fd, buf, n, at);
}
ssize_t FaultyFiles::pwrite(int fd, const void* buf, size_t n, off_t at) {
  if (!trip(FileCall::pwrite)) return real_.pwrite(fd, buf, n, at);
  // Half is rounded down: of 945 bytes 472 are written, and a single byte is not written at all.
  // The caller still gets -1, with the armed errno put back after the real write.
  if (partial_writes && n > 1) {
    const int err = errno;
    real_.pwrite(fd, buf, n / 2, at);
    errno = err;
  }
  return -1;
}
ssize_t FaultyFiles::pwritev(int fd, const iovec* pieces, int count, off_t at) {
  if (!trip(FileCall::pwritev)) return real_.pwritev(fd, pieces, count, at);
  if (partial_writes && count > 0) {
    const int err = errno;
    // Halves the number of pieces, not their bytes, rounding up: three pieces give two, and a lone
    // piece is written whole.
    real_.pwritev(fd, pieces, (count + 1) / 2, at);
    errno = err;
  }
  return -1;
}
// A failed mapping is reported as MAP_FAILED, as mmap does, not as a null pointer.
void* FaultyFiles::map(int fd, size_t n) { return trip(FileCall::map) ? MAP_FAILED : real_.map(fd, n); }
int FaultyFiles::unmap(void* at, size_t n) { return trip(FileCall::unmap) ? -1 : real_.unmap(at, n); }
int FaultyFiles::start_writeback(int fd, off_t at, off_t n) {
  return trip(FileCall::start_writeback) ? -1 : real_.start_writeback(fd, at, n);
}
off_t FaultyFiles::size(int fd) { return trip(FileCall::size) ? -1 : real_.size(fd); }
int FaultyFiles::fsync(int fd) { return trip(FileCall::fsync) ? -1 : real_.fsync(fd); }
int FaultyFiles::close(int fd) {
  // The descriptor is released even when the call reports a failure.
  const bool tripped = trip(FileCall::close);
  const int r = real_.close(fd);
  if (tripped) {
    // Set again because the real close ran after trip and may have changed errno.
    errno = error;
    return -1;
  }
  return r;
}
int FaultyFiles::rename(const std::string& from, const std::string& to) {
  return trip(FileCall::rename) ? -1 : real_.rename(from, to);
}
int FaultyFiles::unlink(const std::string& path) { return trip(FileCall::unlink) ? -1 : real_.unlink(path); }
int FaultyFiles::ftruncate(int fd, off_t length) {
  return trip(FileCall::ftruncate) ? -1 : real_.ftruncate(fd, length);
}
int FaultyFiles::list(const std::string& dir, std::vector<std::string>& names) {
  return trip(FileCall::list) ? -1 : real_.list(dir, names);
}

int FaultyFiles::lock(int fd, bool wait) { return trip(FileCall::lock) ? -1 : real_.lock(fd, wait); }
int FaultyFiles::status(int fd, struct stat& st) { return trip(FileCall::status) ? -1 : real_.status(fd, st); }
int FaultyFiles::path_status(const std::string& path, struct stat& st, bool follow_links) {
  return trip(FileCall::path_status) ? -1 : real_.path_status(path, st, follow_links);
}
int FaultyFiles::change_mode(int fd, mode_t mode) {
  return trip(FileCall::change_mode) ? -1 : real_.change_mode(fd, mode);
}
int FaultyFiles::real_path(const std::string& path, std::string& resolved) {
  return trip(FileCall::real_path) ? -1 : real_.real_path(path, resolved);
}

HeadlessConsole::HeadlessConsole() {
  // The current directory belongs to the whole process, so the old one is kept for the destructor
  // to return to.
  previous_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "recmenu-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so the pattern holds the real path
  // afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  std::filesystem::current_path(dir_);
}

HeadlessConsole::~HeadlessConsole() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  // Tests may leave read-only entries behind; give write access back first.
  for (auto& entry : std::filesystem::recursive_directory_iterator(dir_, ec))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir_, ec);
}

HeadlessConsole& HeadlessConsole::type(std::string_view text) {
  // The cast keeps characters above 127 from becoming negative key codes.
  for (char c : text) keys.keys.push_back(Key::plain(static_cast<unsigned char>(c)));
  return *this;
}

HeadlessConsole& HeadlessConsole::press(Key k) {
  keys.keys.push_back(k);
  return *this;
}

void HeadlessConsole::write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that is missing reads as an empty string; exists tells the two apart.
std::string HeadlessConsole::read_file(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool HeadlessConsole::exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

std::string HeadlessConsole::text(int r, int c, int n) const {
  std::string t = screen.text(r, c, n);
  for (char& ch : t)
    if (ch == '\0') ch = ' ';
  return t;
}

std::string HeadlessConsole::row(int r) const { return text(r, 1, Screen::kColumns); }

::testing::AssertionResult HeadlessConsole::shows(int r, int c, std::string_view expected, int fg, int bg) const {
  for (size_t i = 0; i < expected.size(); ++i) {
    const Cell& cell = screen.at(r, c + static_cast<int>(i));
    const auto want = static_cast<unsigned char>(expected[i]);
    if (cell.ch != want || cell.fg != fg || cell.bg != bg)
      return ::testing::AssertionFailure() << "at row " << r << " column " << c + static_cast<int>(i) << ": cell "
                                           << int(cell.ch) << " in " << int(cell.fg) << " on " << int(cell.bg)
                                           << ", expected " << int(want) << " in " << fg << " on " << bg
                                           << "; row reads \"" << row(r) << "\"";
  }
  return ::testing::AssertionSuccess();
}

// A Failure whose code is 0 cannot be told from success, and exceptions of other types pass
// through to the test.
int failure_code(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& e) {
    return e.code();
  }
  return 0;
}

}  // namespace rec::test
