#pragma once
// The peers rectool sync is exchanged with in the tests: a real CardDAV
// server (Radicale) on 127.0.0.1 and the real sync engine (vdirsyncer), both
// from Debian's packages, each started and stopped by the test.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rec::e2e {

struct CommandRun {
  int status = -1;  // the exit status, 128 + signal if killed
  std::string out, err;
};

// Runs a program (found on PATH, or a path) in dir, stdin read from input,
// and waits for it; a program still running after timeout_s is killed.
CommandRun run_command(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                       const std::string& input = "", int timeout_s = 60);

// Radicale on a free port of 127.0.0.1, with a storage folder and a
// configuration of its own under root; stopped (its whole process group)
// when this goes, whatever the test did meanwhile.
class CardDavServer {
 public:
  explicit CardDavServer(const std::filesystem::path& root);
  ~CardDavServer();
  CardDavServer(const CardDavServer&) = delete;
  CardDavServer& operator=(const CardDavServer&) = delete;

  std::string url() const;  // "http://127.0.0.1:PORT/"
  const std::string& log() const { return log_; }

 private:
  bool start(const std::filesystem::path& root);
  void stop();
  pid_t pid_ = -1;
  int port_ = 0;
  std::string log_;
};

}  // namespace rec::e2e
