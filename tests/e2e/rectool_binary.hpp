#pragma once
// The real rectool binary run in a data directory of its own, its exit
// status and output caught, for the end-to-end tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pty_session.hpp"

namespace rec::e2e {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string out, err;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spill(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

class RectoolBinary : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rectool-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Where rectool's standard output goes instead of a file read back.
  std::string standard_output;

  // Runs rectool in dir with the arguments; input goes to its standard
  // input; a file-size limit in bytes applies when given.
  ToolRun rectool(const std::vector<std::string>& args, const std::string& input = "", long size_limit = 0) {
    return run(rec::e2e::program_path("rectool").string(), args, input, size_limit);
  }

  // Runs another program in dir, as rectool is run, with HOME and
  // XDG_CONFIG_HOME in dir so that none of the user's settings is read.
  ToolRun client(const std::string& program, const std::vector<std::string>& args, const std::string& input = "") {
    return run(program, args, input, 0, true);
  }

 private:
  ToolRun run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
              long size_limit, bool own_home = false) {
    const fs::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
    spill(in, input);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string home = dir.string(), config = (dir / ".config").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.c_str()) < 0) ::_exit(127);
      const int fds[] = {::open(in.c_str(), O_RDONLY), ::open(standard_output.empty() ? out.c_str() : standard_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                         ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
      for (int i = 0; i < 3; ++i) ::dup2(fds[i], i);
      if (size_limit > 0) {
        const rlimit limit{static_cast<rlim_t>(size_limit), static_cast<rlim_t>(size_limit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (own_home) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
      }
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ToolRun r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = slurp(out);
    r.err = slurp(err);
    fs::remove(in), fs::remove(out), fs::remove(err);
    return r;
  }
};

}  // namespace rec::e2e
