// recsort at 32,767, 100,000 and 300,000 records, on random, sorted,
// reverse-sorted and all-equal keys, side by side in the same runs with:
//  - the floor of its job: the same bytes copied by the kernel
//    (copy_file_range, as cp does) to a scratch file, synced, renamed over a
//    file of the same size (which must then be freed) and the directory
//    synced;
//  - cp + sync of the same file (which frees nothing);
//  - GNU sort -s ordering the same records written one per line by the same
//    folded key.
// recsort and the floor are both timed as processes, from the fork to the
// end of the process: recsort in a pseudo-terminal (ending in the stand-in
// menu, which exits at once), the floor as this program started again with
// --floor. Prints medians of 7 runs, the slowest run against the fastest,
// time per record, recsort's peak anonymous memory with the file pages of
// its mapping beside it, every goal met or missed, and checks that recsort
// and GNU sort both produced the stable folded order byte for byte.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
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

constexpr size_t kRecord = 945;
constexpr size_t kKey = 25;
constexpr int kRuns = 7;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

enum class Keys { random, sorted, reverse, equal };
const char* name_of(Keys k) {
  switch (k) {
    case Keys::random: return "random";
    case Keys::sorted: return "sorted";
    case Keys::reverse: return "reverse";
    case Keys::equal: return "all equal";
  }
  return "";
}

// The keys hold letters, blanks and hyphens only, so folding them is
// upper-casing a to z, for recsort and GNU sort -f alike.
std::string folded_key(const std::string& records, size_t r) {
  std::string key = records.substr(r * kRecord, kKey);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// The records in the stable folded order.
std::string stably_sorted(const std::string& records) {
  const size_t n = records.size() / kRecord;
  std::vector<std::pair<std::string, size_t>> keys(n);
  for (size_t r = 0; r < n; ++r) keys[r] = {folded_key(records, r), r};
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  out.reserve(records.size());
  for (const auto& k : keys) out.append(records, k.second * kRecord, kRecord);
  return out;
}

// Printable text only (no tab, no line end), so that the same records can
// be sorted as lines; keys differ in case so that upper-casing matters.
std::string generate(size_t n, Keys kind) {
  std::mt19937 rng(42);
  std::string file;
  file.reserve(n * kRecord);
  for (size_t r = 0; r < n; ++r) {
    std::string record(kRecord, ' ');
    if (kind == Keys::equal) {
      record.replace(0, 4, r % 3 == 0 ? "same" : r % 3 == 1 ? "SAME" : "Same");
    } else {
      const size_t length = 3 + rng() % 23;
      for (size_t i = 0; i < length; ++i) {
        const auto v = static_cast<unsigned>(rng() % 28);
        record[i] = v < 26 ? static_cast<char>((rng() % 2 ? 'a' : 'A') + v) : (v == 26 ? ' ' : '-');
      }
    }
    for (size_t i = kKey; i < kRecord; ++i) record[i] = static_cast<char>(32 + rng() % 95);
    file += record;
  }
  if (kind == Keys::sorted || kind == Keys::reverse) file = stably_sorted(file);
  if (kind == Keys::reverse) {
    std::string reversed;
    reversed.reserve(file.size());
    for (size_t r = n; r-- > 0;) reversed.append(file, r * kRecord, kRecord);
    file.swap(reversed);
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

void shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

double timed_shell(const std::string& command) {
  const auto start = Clock::now();
  shell(command);
  return seconds_since(start);
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

// The floor: from.dat copied to scratch.dat, synced, renamed over to.dat
// (which exists and is as large), the directory synced. Run in a process of
// its own (floor_run below).
void floor_job(const fs::path& dir) {
  const std::string from = (dir / "input.dat").string(), scratch = (dir / "scratch.dat").string(),
                    to = (dir / "floor.dat").string();
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  check(in >= 0 && out >= 0, "opening the floor's files");
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    check(n >= 0, "copying the floor's file");
    if (n == 0) break;
  }
  check(::fsync(out) == 0 && ::close(out) == 0, "syncing the floor's file");
  ::close(in);
  check(::rename(scratch.c_str(), to.c_str()) == 0, "renaming the floor's file");
  const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  check(d >= 0 && ::fsync(d) == 0, "syncing the directory");
  ::close(d);
}

struct Run {
  double seconds;
  long max_rss_kb;
  long anon_kb = 0;  // peak anonymous memory, as sampled
  long file_kb = 0;  // peak file pages (the mapping's among them), as sampled
  int status = 0;
};

// The largest RssAnon and RssFile seen in /proc/PID/status so far.
void sample_memory(pid_t pid, Run& run) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long kb = 0;
  while (in >> key) {
    if (key == "RssAnon:" && in >> kb) run.anon_kb = std::max(run.anon_kb, kb);
    else if (key == "RssFile:" && in >> kb) run.file_kb = std::max(run.file_kb, kb);
    in.ignore(1 << 10, '\n');
  }
}

// The floor as a process, timed as recsort is: from the fork to its end.
double floor_run(const fs::path& dir) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) std::exit(1);
  if (pid == 0) {
    ::execl("/proc/self/exe", "recsort_bench", "--floor", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the floor's process failed");
  return seconds_since(start);
}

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
  Run run{};
  for (;;) {
    sample_memory(pid, run);
    const pid_t r = ::wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) break;
    pollfd p{master_fd, POLLIN, 0};
    if (::poll(&p, 1, 1) > 0) {
      char buffer[4096];
      if (::read(master_fd, buffer, sizeof buffer) <= 0) {
        ::wait4(pid, &status, 0, &usage);
        break;
      }
    }
  }
  run.seconds = seconds_since(start);
  ::close(master_fd);
  run.max_rss_kb = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double most(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

struct Figures {
  double recsort, floor, cp, sort, spread, floor_spread, us_per_record, peak_mb, anon_mb, file_mb;
  bool same;
};

Figures measure(const fs::path& dir, size_t n, Keys kind) {
  const std::string quoted = '\'' + dir.string() + '\'';
  // The records are kept on disk only while the programs run: a child forked
  // from a big process would count the parent's pages in its peak memory.
  {
    const std::string records = generate(n, kind);
    std::string lines;
    lines.reserve(records.size() + n);
    for (size_t r = 0; r < n; ++r) lines.append(records, r * kRecord, kRecord).push_back('\n');
    write_file(dir / "input.dat", records);
    write_file(dir / "lines.txt", lines);
  }
  std::vector<double> recsort_s, floor_s, cp_s, sort_s;
  long max_rss_kb = 0, anon_kb = 0, file_kb = 0;
  for (int run = 0; run < kRuns; ++run) {
    fs::copy_file(dir / "input.dat", dir / "qkbook.dat", fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "input.dat", dir / "floor.dat", fs::copy_options::overwrite_existing);
    shell("sync");
    const Run r = run_recsort(dir);
    check(r.status == 0, "recsort ended with a failure");
    recsort_s.push_back(r.seconds);
    max_rss_kb = std::max(max_rss_kb, r.max_rss_kb);
    anon_kb = std::max(anon_kb, r.anon_kb);
    file_kb = std::max(file_kb, r.file_kb);

    shell("sync");
    floor_s.push_back(floor_run(dir));

    shell("sync");
    cp_s.push_back(timed_shell("cd " + quoted + " && cp input.dat copy.dat && sync"));
    fs::remove(dir / "copy.dat");

    shell("sync");
    sort_s.push_back(timed_shell("cd " + quoted + " && LC_ALL=C sort -s -f -t '\t' -k1.1,1.25 lines.txt -o sorted.txt"));
  }

  // Both must have put the records in the stable folded order.
  const std::string expected = stably_sorted(read_file(dir / "input.dat"));
  const std::string sorted_lines = read_file(dir / "sorted.txt");
  std::string sorted_by_sort;
  sorted_by_sort.reserve(expected.size());
  for (size_t at = 0; at < sorted_lines.size(); at += kRecord + 1) sorted_by_sort.append(sorted_lines, at, kRecord);
  const bool same = read_file(dir / "qkbook.dat") == expected && sorted_by_sort == expected;

  const double t = median(recsort_s);
  return {t,
          median(floor_s),
          median(cp_s),
          median(sort_s),
          most(recsort_s) / least(recsort_s),
          most(floor_s) / least(floor_s),
          t / static_cast<double>(n) * 1e6,
          static_cast<double>(max_rss_kb) / 1024.0,
          static_cast<double>(anon_kb) / 1024.0,
          static_cast<double>(file_kb) / 1024.0,
          same};
}

}  // namespace

// A goal's figure: the mark of a goal met or missed, counted.
struct Goals {
  int met = 0;
  std::vector<std::string> missed;
  const char* mark(bool ok, const std::string& what) {
    if (ok) {
      ++met;
      return "";
    }
    missed.push_back(what);
    return "  MISSED";
  }
};

double floor_goal(size_t n) { return n == 32767 ? 1.3 : 1.25; }

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--floor") {
    floor_job(argv[2]);
    return 0;
  }
  // Large blocks go back to the system when freed, so that the bench stays
  // small when it forks recsort (whose peak memory counts what it inherits).
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  std::string pattern = (fs::temp_directory_path() / "recsort-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path dir = pattern;
  write_file(dir / "template.idx", "2\r\n");
  fs::create_symlink("/bin/true", dir / "master");  // the menu, ending at once

  double load[3] = {};
  if (::getloadavg(load, 3) > 0) std::printf("load average at the start: %.2f %.2f %.2f on %ld processors\n", load[0], load[1], load[2], ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("recsort against the floor of its job (kernel copy to a scratch file, fsync, rename over, directory\n");
  std::printf("fsync), cp + sync and GNU sort -s; recsort and the floor each timed as a process; medians of %d runs.\n", kRuns);
  std::printf("Goals: random keys at most 1.3 times the floor at 32,767 and 1.25 at 100,000 and 300,000, at most\n");
  std::printf("2 times cp + sync at 32,767 and 100,000; every kind of keys: slowest run against the fastest\n");
  std::printf("(spread) at most 1.25 times the floor's own; anonymous peak at most 64 MB (the mapping's file\n");
  std::printf("pages beside it, not capped)\n\n");
  {
    write_file(dir / "qkbook.dat", "");
    std::vector<double> empty;
    for (int run = 0; run < kRuns; ++run) empty.push_back(run_recsort(dir).seconds);
    std::printf("recsort starting and ending on an empty file: %.3f s\n\n", median(empty));
  }
  std::printf("%8s %-9s %8s %8s %8s %8s %6s %6s %6s %6s %6s %6s %7s %7s %7s  %s\n", "records", "keys", "recsort", "floor",
              "cp+sync", "sort -s", "/floor", "/cp", "/sort", "spread", "floor", "us/rec", "anon MB", "file MB",
              "peak MB", "order");
  bool all_same = true;
  Goals goals;
  std::array<double, 2> random_us{};  // at 100,000 and at 300,000
  for (const size_t n : {size_t{32767}, size_t{100000}, size_t{300000}}) {
    for (const Keys kind : {Keys::random, Keys::sorted, Keys::reverse, Keys::equal}) {
      const Figures f = measure(dir, n, kind);
      const std::string at = std::to_string(n) + " " + name_of(kind) + ": ";
      std::string marks;
      if (kind == Keys::random) {
        marks += goals.mark(f.recsort / f.floor <= floor_goal(n), at + "against the floor");
        if (n != 300000) marks += goals.mark(f.recsort / f.cp <= 2.0, at + "against cp + sync");
      }
      marks += goals.mark(f.spread <= 1.25 * f.floor_spread, at + "spread");
      marks += goals.mark(f.anon_mb <= 64.0, at + "anonymous peak");
      std::printf("%8zu %-9s %7.3fs %7.3fs %7.3fs %7.3fs %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %7.1f %7.1f %7.1f  %s%s\n", n,
                  name_of(kind), f.recsort, f.floor, f.cp, f.sort, f.recsort / f.floor, f.recsort / f.cp,
                  f.recsort / f.sort, f.spread, f.floor_spread, f.us_per_record, f.anon_mb, f.file_mb, f.peak_mb,
                  f.same ? "stable, folded" : "WRONG", marks.empty() ? "" : " (see below)");
      std::fflush(stdout);
      all_same = all_same && f.same;
      if (kind == Keys::random && n == 100000) random_us[0] = f.us_per_record;
      if (kind == Keys::random && n == 300000) random_us[1] = f.us_per_record;
    }
  }
  const double growth = random_us[1] / random_us[0];
  std::printf("\ntime per record at 300,000 against 100,000 (random keys): %.2f (goal: at most 1.2)%s\n", growth,
              goals.mark(growth <= 1.2, "time per record at 300,000 against 100,000"));
  std::printf("every order checked byte for byte: %s\n", all_same ? "yes" : "NO");
  std::printf("goals met: %d; missed: %zu\n", goals.met, goals.missed.size());
  for (const std::string& m : goals.missed) std::printf("  missed: %s\n", m.c_str());
  if (::getloadavg(load, 3) > 0) std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);

  std::error_code ec;
  fs::remove_all(dir, ec);
  return all_same ? 0 : 1;
}
