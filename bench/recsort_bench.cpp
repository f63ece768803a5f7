// recsort on 100,000 records (94.5 MB) in random order, against copying the
// same file with cp and sync, and against GNU sort -s ordering the same
// records written one per line by the same key. Prints wall times, ratios
// and recsort's peak memory.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pty_session.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 100000;
constexpr size_t kRecord = 945;
constexpr int kRuns = 7;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Printable text only (no tab, no line end), so that the same records can
// be sorted as lines; keys differ in case so that upper-casing matters.
std::string generate() {
  std::mt19937 rng(42);
  std::string file;
  file.reserve(kRecords * kRecord);
  for (int r = 0; r < kRecords; ++r) {
    std::string record(kRecord, ' ');
    const size_t length = 3 + rng() % 23;
    for (size_t i = 0; i < length; ++i) {
      const auto v = static_cast<unsigned>(rng() % 28);
      record[i] = v < 26 ? static_cast<char>((rng() % 2 ? 'a' : 'A') + v) : (v == 26 ? ' ' : '-');
    }
    for (size_t i = 25; i < kRecord; ++i) record[i] = static_cast<char>(32 + rng() % 95);
    file += record;
  }
  return file;
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

double timed_shell(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return seconds_since(start);
}

struct Run {
  double seconds;
  long max_rss_kb;
  int status;
};

// The real program in a pseudo-terminal, its output drained; the wall time
// until its process (by then the stand-in menu, which exits at once) ends.
Run run_recsort(const fs::path& dir) {
  const std::string binary = rec::e2e::program_path("recsort").string();
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master_fd = -1;
  const auto start = Clock::now();
  const pid_t pid = ::forkpty(&master_fd, nullptr, nullptr, &ws);
  if (pid < 0) std::exit(1);
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::execl(binary.c_str(), "recsort", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t r = ::wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) break;
    pollfd p{master_fd, POLLIN, 0};
    if (::poll(&p, 1, 5) > 0) {
      char buffer[4096];
      if (::read(master_fd, buffer, sizeof buffer) <= 0) {
        ::wait4(pid, &status, 0, &usage);
        break;
      }
    }
  }
  const double seconds = seconds_since(start);
  ::close(master_fd);
  return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "recsort-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path dir = pattern;
  const std::string quoted = '\'' + dir.string() + '\'';

  // The generated file is kept on disk only: a child forked from a big
  // process would count the parent's pages in its peak memory.
  {
    const std::string records = generate();
    std::string lines;
    lines.reserve(records.size() + kRecords);
    for (size_t r = 0; r < kRecords; ++r) lines.append(records, r * kRecord, kRecord).push_back('\n');
    write_file(dir / "random.dat", records);
    write_file(dir / "lines.txt", lines);
  }
  write_file(dir / "template.idx", "2\r\n");
  fs::create_symlink("/bin/true", dir / "master");  // the menu, ending at once

  std::vector<double> recsort_s, cp_s, sort_s;
  long max_rss_kb = 0;
  for (int run = 0; run < kRuns; ++run) {
    fs::copy_file(dir / "random.dat", dir / "qkbook.dat", fs::copy_options::overwrite_existing);
    timed_shell("sync");
    const Run r = run_recsort(dir);
    if (r.status != 0) {
      std::fprintf(stderr, "recsort ended with status %d\n", r.status);
      return 1;
    }
    recsort_s.push_back(r.seconds);
    max_rss_kb = std::max(max_rss_kb, r.max_rss_kb);

    timed_shell("sync");
    cp_s.push_back(timed_shell("cd " + quoted + " && cp random.dat copy.dat && sync"));
    fs::remove(dir / "copy.dat");

    timed_shell("sync");
    sort_s.push_back(timed_shell("cd " + quoted + " && LC_ALL=C sort -s -f -t '\t' -k1.1,1.25 lines.txt -o sorted.txt"));
  }

  // Both must have put the records in the same order.
  const std::string sorted_by_recsort = read_file(dir / "qkbook.dat");
  const std::string sorted_lines = read_file(dir / "sorted.txt");
  std::string sorted_by_sort;
  sorted_by_sort.reserve(sorted_by_recsort.size());
  for (size_t at = 0; at < sorted_lines.size(); at += kRecord + 1) sorted_by_sort.append(sorted_lines, at, kRecord);
  const bool same = sorted_by_recsort == sorted_by_sort;

  const double t_recsort = median(recsort_s), t_cp = median(cp_s), t_sort = median(sort_s);
  std::printf("records                      %d (%.1f MB), random order, median of %d runs\n", kRecords,
              kRecords * kRecord / 1e6, kRuns);
  std::printf("recsort                      %.3f s (fastest %.3f)\n", t_recsort, least(recsort_s));
  std::printf("cp + sync                    %.3f s (fastest %.3f)\n", t_cp, least(cp_s));
  std::printf("GNU sort -s (one per line)   %.3f s (fastest %.3f)\n", t_sort, least(sort_s));
  std::printf("recsort / (cp + sync)        %.2f   (goal: at most 2)\n", t_recsort / t_cp);
  std::printf("recsort / GNU sort           %.2f   (goal: below 1)\n", t_recsort / t_sort);
  std::printf("recsort peak memory          %.1f MB (goal: at most 64)\n", static_cast<double>(max_rss_kb) / 1024.0);
  std::printf("same order as GNU sort       %s\n", same ? "yes" : "NO");

  std::error_code ec;
  fs::remove_all(dir, ec);
  return same ? 0 : 1;
}
