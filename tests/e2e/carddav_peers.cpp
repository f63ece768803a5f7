/*
 * Runs programs for end-to-end tests: single commands under a time limit, and a Radicale server
 * that lives as long as its object. Both go through spawn(), which ties the child's standard
 * streams to files and returns at once; the callers then poll with waitpid and read the files
 * back. The server's constructor returns only after its port has accepted a connection, so url()
 * can be used from then on.
 */
#include "carddav_peers.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace rec::e2e {
namespace {

// A file that is missing or cannot be opened reads as an empty string, not as an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A port nobody listens on now; the server may still lose it to another
// program before it binds, which start() finds and retries.
int free_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 makes the kernel pick a free port, which getsockname then reads back.
  sockaddr_in a = loopback(0);
  socklen_t n = sizeof a;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) < 0)
    throw std::runtime_error("no free port on 127.0.0.1");
  ::close(s);
  return ntohs(a.sin_port);
}

bool accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in a = loopback(port);
  const bool ok = s >= 0 && ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  if (s >= 0) ::close(s);
  return ok;
}

// Returns the child's pid, or -1 when fork fails. A failed chdir or exec shows only later, as exit
// status 127.
pid_t spawn(const fs::path& dir, const std::vector<std::string>& argv, const fs::path& in, const fs::path& out,
            const fs::path& err) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // its own group, so that stopping it stops its children too
    if (::chdir(dir.c_str()) < 0) ::_exit(127);
    // Opened after the chdir, so a relative path here is resolved from dir.
    const int fds[] = {::open(in.c_str(), O_RDONLY), ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                       ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
    for (int i = 0; i < 3; ++i) ::dup2(fds[i], i);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  // Set on both sides of the fork because either process may run first: a kill of the group must
  // find it even before the child has got that far.
  if (pid > 0) ::setpgid(pid, pid);
  return pid;
}

// A signal's number is added to 128 as shells do: a child ended by SIGKILL (9) gives 137.
int status_of(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

}  // namespace

CommandRun run_command(const fs::path& dir, const std::vector<std::string>& argv, const std::string& input,
                       int timeout_s) {
  const fs::path in = dir / ".run-stdin", out = dir / ".run-stdout", err = dir / ".run-stderr";
  std::ofstream(in, std::ios::binary) << input;
  const pid_t pid = spawn(dir, argv, in, out, err);
  CommandRun r;
  if (pid < 0) return r;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  // Zero means still running. A command past its deadline is killed with its group and reaped, so
  // it reports 137 along with whatever it had written.
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  r.status = status_of(wstatus);
  r.out = slurp(out);
  r.err = slurp(err);
  fs::remove(in), fs::remove(out), fs::remove(err);
  return r;
}

CardDavServer::CardDavServer(const fs::path& root) {
  // Each attempt picks a new port; the error carries the log of the last one.
  for (int attempt = 0; attempt < 3; ++attempt)
    if (start(root)) return;
  throw std::runtime_error("Radicale did not start: " + log_);
}

CardDavServer::~CardDavServer() { stop(); }

std::string CardDavServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

bool CardDavServer::start(const fs::path& root) {
  port_ = free_port();
  fs::create_directories(root / "storage");
  const fs::path config = root / "radicale.conf";
  // No authentication: acceptable only because the server listens on the
  // loopback address inside the test and holds nothing but the test's
  // cards. Any login is let in as its own user.
  std::ofstream(config) << "[server]\nhosts = 127.0.0.1:" << port_ << "\n"
                        << "[auth]\ntype = none\n"
                        << "[rights]\ntype = owner_only\n"
                        << "[storage]\nfilesystem_folder = " << (root / "storage").string() << "\n"
                        << "[logging]\nlevel = warning\n";
  const fs::path none = root / "radicale.stdin";
  std::ofstream(none) << "";
  // -C names the only configuration read: none of the machine's own.
  pid_ = spawn(root, {"radicale", "-C", config.string()}, none, root / "radicale.out", root / "radicale.err");
  if (pid_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (accepts(port_)) return true;
    int wstatus = 0;
    // An early exit ends the wait before the 20 seconds are up. The child is reaped here, so
    // waitpid in stop() returns -1, which counts there as ended.
    if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  log_ = slurp(root / "radicale.err");
  stop();
  return false;
}

// Grants about 3 seconds (100 waits of 30 ms) after SIGTERM before SIGKILL. Resetting pid_ to -1
// makes a repeated call do nothing.
void CardDavServer::stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  int wstatus = 0;
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, &wstatus, WNOHANG) != 0) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, &wstatus, 0);
  pid_ = -1;
}

}  // namespace rec::e2e
