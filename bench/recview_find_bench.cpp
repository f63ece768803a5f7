// What the keyword list's jumps cost on the largest file it can show
// (32,767 records), in the real recview in a pseudo-terminal: the time from
// the key to the redrawn list for End, for one type-ahead character and
// for a find whose only match is the last record. And a delete of record 1
// of the same file against cp + sync of it, in the same run.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pty_session.hpp"

using namespace rec::e2e;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRecords = 32767;
constexpr int kRuns = 21;

// Keywords "Keyword number n", fields filled; only the last record begins
// with Z and holds "needle".
std::string records() {
  std::string out;
  out.reserve(static_cast<size_t>(kRecords) * 945);
  for (int i = 1; i <= kRecords; ++i) {
    std::string keyword = i == kRecords ? "Zacharias" : "Keyword number " + std::to_string(i);
    keyword.resize(25, ' ');
    out += keyword;
    for (int k = 1; k <= 23; ++k) {
      std::string field = i == kRecords && k == 23 ? "the needle" : "field " + std::to_string(k) + " of record " + std::to_string(i);
      field.resize(40, ' ');
      out += field;
    }
  }
  return out;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Feeds the emulator until the test holds; the time from t0 in ms.
template <typename Test>
double until(PtySession& s, Clock::time_point t0, Test&& shown) {
  while (!shown()) {
    if (ms_since(t0) > 10000) {
      std::fprintf(stderr, "the screen never came:\n%s\n", s.screen_dump().c_str());
      std::exit(1);
    }
    s.read_output(20);
  }
  return ms_since(t0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double run_shell(const std::string& command) {
  const auto t0 = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return ms_since(t0) / 1000;
}

}  // namespace

int main() {
  DataDir dir;
  dir.write("template.idx", "1\r\n");
  const std::string file = records();
  dir.write("QKaddr.dat", file);

  std::vector<double> end_ms, type_ms, find_ms;
  {
    PtySession s(dir.path(), "recview");
    if (!s.wait_for("Keyword number 13")) return 1;
    s.settle(100);
    // The whole first page, not just its top row: a page is sent row by row.
    const auto on_record_1 = [&] {
      return s.text(7, 25, 3) == " 1 " && s.colour(7, 33) == (CellColour{4, 7}) && s.text(19, 25, 4) == " 13 ";
    };
    const auto bar_on_last = [&] {
      return s.text(7, 25, 7) == " 32755 " && s.text(19, 25, 7) == " 32767 " && s.colour(19, 33) == (CellColour{4, 7});
    };
    for (int run = 0; run < kRuns; ++run) {
      auto t0 = Clock::now();
      s.send(keys::end);
      end_ms.push_back(until(s, t0, bar_on_last));
      s.send(keys::home);
      until(s, Clock::now(), on_record_1);

      t0 = Clock::now();
      s.send("z");
      type_ms.push_back(until(s, t0, [&] { return bar_on_last() && s.text(3, 33, 1) == "z"; }));
      s.send(keys::home);  // ends the typing, the box goes
      until(s, Clock::now(), [&] { return on_record_1() && s.text(3, 33, 1) == " "; });

      s.send("/NEEDLE");
      until(s, Clock::now(), [&] { return s.text(12, 24, 6) == "NEEDLE"; });
      t0 = Clock::now();
      s.send(keys::enter);
      find_ms.push_back(until(s, t0, [&] { return bar_on_last() && s.text(12, 18, 5) != "FIND:"; }));
      s.send(keys::home);
      until(s, Clock::now(), on_record_1);
    }
    s.send(keys::esc);
    dir.wait_for_master();
  }

  // The delete of record 1 rewrites the whole file; cp + sync copies it.
  const std::string rectool = program_path("rectool").string();
  const std::string at = "cd '" + dir.path().string() + "' && ";
  std::vector<double> delete_s, cp_s;
  for (int run = 0; run < 5; ++run) {
    dir.write("QKaddr.dat", file);
    std::filesystem::remove(dir.path() / "QKaddr.del");
    run_shell("sync");
    delete_s.push_back(run_shell(at + "'" + rectool + "' -t 1 delete 1 > /dev/null"));
    run_shell("sync");
    cp_s.push_back(run_shell(at + "cp QKaddr.dat copy.dat && sync"));
    std::filesystem::remove(dir.path() / "copy.dat");
  }

  std::printf("keyword list of %d records (%.1f MB), recview in a pseudo-terminal, median of %d\n", kRecords,
              static_cast<double>(file.size()) / 1e6, kRuns);
  std::printf("  End to the redrawn list                  %6.1f ms   (goal: under 30 ms)\n", median(end_ms));
  std::printf("  a type-ahead character, match the last   %6.1f ms   (goal: under 30 ms)\n", median(type_ms));
  std::printf("  find, only the last record matches       %6.1f ms   (goal: under 30 ms)\n", median(find_ms));
  const double del = median(delete_s), cp = median(cp_s);
  std::printf("delete of record 1 (rectool delete)        %6.3f s\n", del);
  std::printf("cp + sync of the same file                 %6.3f s\n", cp);
  std::printf("delete / (cp + sync)                       %6.2f     (goal: at most 2)\n", del / cp);
  return 0;
}
