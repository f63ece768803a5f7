// What the keyword list costs on a real terminal: bytes sent for one Down,
// one PgDn and the first full frame, and the time to that first frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pty_session.hpp"

using namespace rec::e2e;
using Clock = std::chrono::steady_clock;

namespace {

std::string records(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    std::string keyword = "Keyword number " + std::to_string(i);
    keyword.resize(25, ' ');
    out += keyword + std::string(23 * 40, ' ');
  }
  return out;
}

bool full_frame(const PtySession& s) { return s.text(24, 26, 14) == "Use Arrow keys" && s.text(19, 25, 3) == " 13"; }

}  // namespace

int main() {
  DataDir dir;
  dir.write("template.idx", "2\r\n");
  dir.write("qkbook.dat", records(100));

  std::vector<double> start_ms;
  size_t frame_bytes = 0, down_bytes = 0, pgdn_bytes = 0;
  for (int run = 0; run < 21; ++run) {
    const auto t0 = Clock::now();
    PtySession s(dir.path(), "recview");
    while (!full_frame(s)) s.read_output(50);
    start_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    s.settle(100);
    if (run == 0) {
      frame_bytes = s.bytes_received();
      s.reset_byte_count();
      s.send(keys::down);
      s.settle(150);
      down_bytes = s.bytes_received();
      s.reset_byte_count();
      s.send(keys::page_down);
      s.settle(150);
      pgdn_bytes = s.bytes_received();
    }
  }
  std::sort(start_ms.begin(), start_ms.end());
  std::printf("keyword list, xterm-256color, 80 x 25\n");
  std::printf("  first full frame      %6zu bytes\n", frame_bytes);
  std::printf("  one Down              %6zu bytes   (goal: at most 160)\n", down_bytes);
  std::printf("  one PgDn              %6zu bytes\n", pgdn_bytes);
  std::printf("  start to first frame  %6.1f ms median, %.1f ms fastest, %.1f ms slowest of %zu runs   (goal: at most 20 ms median)\n",
              start_ms[start_ms.size() / 2], start_ms.front(), start_ms.back(), start_ms.size());
  return 0;
}
