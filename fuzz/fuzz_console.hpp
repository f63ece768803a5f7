#pragma once
// What the fuzz targets run the programs on: files held in memory (fast,
// and nothing reaches the disk), keys from the fuzzer's bytes, and sound,
// printer and hand-over that only count.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "screen/console.hpp"

// The targets' own checks are not what is being explored: leaving them out
// of the coverage feedback keeps the fuzzer fast and its corpus about the
// programs.
#define FUZZ_CHECK __attribute__((no_sanitize("coverage")))

namespace rec::fuzz {

// Stops the target with a message the fuzzer shows beside the input.
[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

class MemoryFiles final : public FileSystem {
 public:
  std::map<std::string, std::string> files;

  int open(const std::string& path, int flags, mode_t mode) override;
  ssize_t pread(int fd, void* buf, size_t n, off_t at) override;
  ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) override;
  off_t size(int fd) override;
  int fsync(int fd) override;
  int close(int fd) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int ftruncate(int fd, off_t length) override;
  int list(const std::string& dir, std::vector<std::string>& names) override;
  // One process alone: the lock is always had, and a file is known by its name.
  int lock(int, bool) override { return 0; }
  int status(int fd, struct stat& st) override;
  int path_status(const std::string& path, struct stat& st, bool follow_links) override;
  int change_mode(int, mode_t) override { return 0; }
  int real_path(const std::string& path, std::string& resolved) override;

 private:
  std::string* file_of(int fd);
  std::map<int, std::string> open_;  // descriptor, name
  int next_fd_ = 3;
};

// Keys from a list; before each key is handed out, the check runs, so a
// target sees the state the program waits in. Out of keys, input ends. The
// keys come without pauses: a timed wait hands out the next one at once
// (waiting in earnest would cost the fuzzer a second an input).
class ListedKeys final : public Keyboard {
 public:
  std::deque<Key> keys;
  std::function<void()> before_each;
  Key last{};
  std::optional<Key> poll() override;
  Key wait_key() override;
  std::optional<Key> wait_key_for(std::chrono::milliseconds) override { return wait_key(); }
};

struct QuietSound final : Sound {
  void tone(int, int) override {}
  void beep() override {}
};

struct CollectingPrinter final : Printer {
  std::string bytes;
  void open() override {}
  void send_line(std::string_view line) override {
    bytes.append(line);
    bytes.append("\r\n");
  }
  void close() override {}
};

struct CountingHandover final : Handover {
  int master_starts = 0;
  void start(const std::string& program) override { master_starts += program == "master"; }
  void plain_report(const std::string&) override {}
};

struct FuzzConsole {
  Screen screen;
  ListedKeys keys;
  QuietSound sound;
  CollectingPrinter printer;
  CountingHandover handover;
  MemoryFiles files;
  Console console{screen, keys, sound, printer, handover, files};
};

// Every cell holds a colour the palette has.
FUZZ_CHECK void check_screen(const Screen& screen);

}  // namespace rec::fuzz
