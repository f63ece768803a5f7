#pragma once
// An in-process console for tests: scripted keys, recorded sounds, printed
// bytes and hand-overs, and the screen model to read back.
#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/console.hpp"
#include "record/error.hpp"
#include "storage/file_system.hpp"
#include "test_records.hpp"
#include "forwarding_files.hpp"
#include <gtest/gtest.h>

namespace rec::test {

class ScriptedKeys final : public Keyboard {
 public:
  // In a script: the user waits longer than any timed wait lasts.
  static constexpr Key pause{-1, -1};
  std::deque<Key> keys;
  std::optional<Key> poll() override;
  Key wait_key() override;  // throws InputEnded when the script has run out
  // Nothing, at once, for a pause; like wait_key otherwise.
  std::optional<Key> wait_key_for(std::chrono::milliseconds limit) override;
};

// The scripted keys, with something done as a given key is taken, or as a
// pause passes: another program's write while a form is open, say.
struct HookedKeys final : Keyboard {
  ScriptedKeys& inner;
  std::function<void(const Key&)> hook;
  explicit HookedKeys(ScriptedKeys& k) : inner(k) {}
  std::optional<Key> poll() override { return inner.poll(); }
  Key wait_key() override {
    const Key k = inner.wait_key();
    if (hook) hook(k);
    return k;
  }
  // A pause reaches the hook as ScriptedKeys::pause: time passes meanwhile.
  std::optional<Key> wait_key_for(std::chrono::milliseconds limit) override {
    const std::optional<Key> k = inner.wait_key_for(limit);
    if (hook) hook(k.value_or(ScriptedKeys::pause));
    return k;
  }
};

struct RecordedSound final : public Sound {
  struct Event {
    int hertz;  // 0 for a beep
    int ticks;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  void tone(int hertz, int ticks) override { events.push_back({hertz, ticks}); }
  void beep() override { events.push_back({0, 0}); }
  // How many alert tones of d ticks were sounded, and how many beeps.
  int alerts(int ticks) const;
  int beeps() const;
};

struct RecordedPrinter final : public Printer {
  std::string bytes;
  bool opened = false, closed = false;
  int fail_on_line = 0;  // 1-based; 0 never
  int fail_code = 0;
  int lines = 0;
  PrinterCharset charset_taken = PrinterCharset::cp437;
  void open() override { opened = true; }
  PrinterCharset charset() const override { return charset_taken; }
  void send_line(std::string_view line) override;
  void close() override { closed = true; }
};

struct RecordedHandover final : public Handover {
  std::vector<std::string> started;  // every program started, the menu too
  int master_starts = 0;
  // Called as each program would start: a test looks at the files then, or
  // throws the failure of a program that cannot be started.
  std::function<void(const std::string& program)> on_start;
  std::vector<std::string> reports;
  void start(const std::string& program) override;
  void plain_report(const std::string& line) override { reports.push_back(line); }
};

// The kinds of file call, for faults aimed at one kind.
enum class FileCall {
  open, pread, pwrite, size, fsync, close, rename, unlink, ftruncate, list,
  lock, status, path_status, change_mode, real_path, pwritev, map, unmap, start_writeback
};
inline constexpr int kFileCallKinds = 19;
const char* file_call_name(FileCall call);

// Wraps the real file calls and can make the n-th call (counted from the
// moment it is armed) fail with the given errno.
class FaultyFiles : public ForwardingFiles {
 public:
  int calls = 0;
  int fail_at = 0;  // 0: never
  int error = 5;    // EIO
  bool failed = false;
  void arm(int nth, int err) {
    calls = 0, fail_at = nth, error = err, failed = false;
    only.reset(), failed_call.reset(), calls_of = {};
  }

  // Counting only calls of one kind: arm_kind(FileCall::fsync, 2, EIO) fails
  // the second fsync. calls_of counts every kind since arming either way.
  std::optional<FileCall> only;
  std::array<int, kFileCallKinds> calls_of{};
  std::optional<FileCall> failed_call;  // the kind that was made to fail
  // A failing pwrite or pwritev first writes the front half of its bytes,
  // the way a write stops part-way when the disk fills.
  bool partial_writes = false;
  void arm_kind(FileCall kind, int nth, int err) {
    arm(nth, err);
    only = kind;
  }
  int calls_of_kind(FileCall kind) const { return calls_of[static_cast<size_t>(kind)]; }
  // Runs before each call, given the kind and the number (from 1) that the
  // call is about to get: another program acting at that very moment.
  std::function<void(FileCall, int)> before_call;

  int open(const std::string& path, int flags, mode_t mode) override;
  ssize_t pread(int fd, void* buf, size_t n, off_t at) override;
  ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) override;
  // The real gathering write (a mapping past the end of a file fails it
  // with EFAULT, as it does in the programs), cut short like pwrite.
  ssize_t pwritev(int fd, const iovec* pieces, int count, off_t at) override;
  void* map(int fd, size_t n) override;
  int unmap(void* at, size_t n) override;
  int start_writeback(int fd, off_t at, off_t n) override;
  off_t size(int fd) override;
  int fsync(int fd) override;
  int close(int fd) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int ftruncate(int fd, off_t length) override;
  int list(const std::string& dir, std::vector<std::string>& names) override;
  int lock(int fd, bool wait) override;
  int status(int fd, struct stat& st) override;
  int path_status(const std::string& path, struct stat& st, bool follow_links) override;
  int change_mode(int fd, mode_t mode) override;
  int real_path(const std::string& path, std::string& resolved) override;

 private:
  bool trip(FileCall kind);
};

// A headless console working in a fresh temporary directory, which is the
// current directory for the life of the object.
class HeadlessConsole {
 public:
  HeadlessConsole();
  ~HeadlessConsole();

  Screen screen;
  ScriptedKeys keys;
  RecordedSound sound;
  RecordedPrinter printer;
  RecordedHandover handover;
  FaultyFiles files;
  Console console{screen, keys, sound, printer, handover, files};

  const std::filesystem::path& dir() const { return dir_; }

  // Key script helpers: text types each character; named keys by scan code.
  HeadlessConsole& type(std::string_view text);
  HeadlessConsole& press(Key k);
  HeadlessConsole& press_extended(int scan_code) { return press(Key::extended(scan_code)); }
  HeadlessConsole& pause() { return press(ScriptedKeys::pause); }

  // Files in the directory.
  void write_file(const std::string& name, const std::string& bytes);
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const;

  // A row of the screen as text, character 0 shown as a blank.
  std::string row(int r) const;
  std::string text(int r, int c, int n) const;
  // Asserts that the cells from (r, c) hold the text in fg on bg.
  ::testing::AssertionResult shows(int r, int c, std::string_view text, int fg, int bg) const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

// The error code of the failure the call throws, 0 when it throws none.
int failure_code(const std::function<void()>& call);

}  // namespace rec::test
