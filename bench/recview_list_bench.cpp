// What the keyword list costs on a real terminal: bytes and write calls for
// the first full frame, one Down, one PgDn, opening the record view and
// coming back from it (a whole frame drawn again), and the time to the
// first frame; on numbered keywords and on random ones.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pty_session.hpp"

using namespace rec::e2e;
using Clock = std::chrono::steady_clock;

namespace {

// Each record is 25 bytes of keyword and 23 * 40 = 920 blanks, 945 bytes in all, and the records
// follow one another with no separator. The resize pads the short keywords, so that every record
// starts at a multiple of 945.
std::string numbered(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    std::string keyword = "Keyword number " + std::to_string(i);
    keyword.resize(25, ' ');
    out += keyword + std::string(23 * 40, ' ');
  }
  return out;
}

// Keywords of 3 to 25 letters and blanks, mixed case, so that no two rows
// of the list share a run of text.
std::string random_keywords(int n) {
  // The seed is fixed, so each run of the benchmark draws the same keywords and its byte counts
  // can be compared with earlier ones.
  std::mt19937 rng(7);
  std::string out;
  for (int i = 1; i <= n; ++i) {
    std::string keyword(25, ' ');
    // The remainder is 0 to 22, which gives lengths of 3 to 25; the rest of the keyword stays
    // blank.
    const size_t length = 3 + rng() % 23;
    for (size_t k = 0; k < length; ++k) {
      // A draw of 0 to 25 picks a letter and 26 a blank. Only a letter takes the second draw,
      // which decides its case.
      const auto v = static_cast<unsigned>(rng() % 27);
      keyword[k] = v == 26 ? ' ' : static_cast<char>((rng() % 2 ? 'a' : 'A') + v);
    }
    out += keyword + std::string(23 * 40, ' ');
  }
  return out;
}

// Both texts must be there, one near the top of the last rows and one in row 24, so that a
// half-drawn screen does not count as the frame.
bool full_frame(const PtySession& s) { return s.text(24, 26, 14) == "Use Arrow keys" && s.text(19, 25, 3) == " 13"; }

struct Cost {
  size_t bytes;
  long writes;
};

// Settling first keeps late output of the previous step out of this one's cost. Bytes are counted
// from zero after the reset, writes as the difference from the number before the keys were sent.
Cost cost_of(PtySession& s, std::string_view keys, const std::function<bool()>& done) {
  s.settle(100);
  s.reset_byte_count();
  const long before = s.write_calls();
  s.send(keys);
  s.wait_until(done);
  // The condition may hold before the last bytes are in, so what still follows is collected before
  // the counts are read.
  s.settle(150);
  return {s.bytes_received(), s.write_calls() - before};
}

void report(const char* what, const Cost& c, const char* goal = "") {
  std::printf("  %-34s %6zu bytes %4ld writes%s\n", what, c.bytes, c.writes, goal);
}

void measure(const char* name, const std::string& records) {
  DataDir dir;
  dir.write("template.idx", "2\r\n");
  dir.write("qkbook.dat", records);

  std::vector<double> start_ms;
  Cost frame{}, down{}, pgdn{}, view{}, back{};
  for (int run = 0; run < 21; ++run) {
    const auto t0 = Clock::now();
    PtySession s(dir.path(), "recview");
    while (!full_frame(s)) s.read_output(50);
    // The time covers starting the session as well as drawing, since t0 is taken before the
    // session is built.
    start_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // The costs come from the first run alone; the other 20 add only their start times.
    if (run > 0) continue;
    s.settle(100);
    frame = {s.bytes_received(), s.write_calls()};
    // The order matters: each step starts from the screen the one before it left, and Esc needs
    // the record view that Enter opened. For Down and PgDn the condition holds at once, so the
    // settling in cost_of gathers their output.
    down = cost_of(s, keys::down, [&] { return true; });
    pgdn = cost_of(s, keys::page_down, [&] { return true; });
    view = cost_of(s, keys::enter, [&] { return s.text(25, 1, 80).find("<E>") != std::string::npos; });
    back = cost_of(s, keys::esc, [&] { return full_frame(s); });
  }
  std::sort(start_ms.begin(), start_ms.end());
  std::printf("keyword list, %s keywords, xterm-256color, 80 x 25\n", name);
  // With 5 writes against a goal of 4 this gives "(goal: at most 4 writes)  MISSED".
  const auto writes_goal = [](const Cost& c, long most) {
    return std::string("   (goal: at most ") + std::to_string(most) + (most == 1 ? " write)" : " writes)") +
           (c.writes <= most ? "" : "  MISSED");
  };
  report("first full frame, from the start", frame, writes_goal(frame, 4).c_str());
  report("one Down", down, "   (goal: at most 160 bytes)");
  report("one PgDn", pgdn, writes_goal(pgdn, 1).c_str());
  report("opening the record view", view, writes_goal(view, 1).c_str());
  report("back to the list (a whole frame)", back);
  std::printf("  start to first frame  %6.1f ms median, %.1f ms fastest, %.1f ms slowest of %zu runs   (goal: at most 20 ms median)\n",
              start_ms[start_ms.size() / 2], start_ms.front(), start_ms.back(), start_ms.size());
}

}  // namespace

int main() {
  measure("numbered", numbered(100));
  measure("random", random_keywords(100));
  std::printf("The first frame's writes include curses taking the terminal, which cannot be brought below\n"
              "three: newterm with the one return from endwin that makes every later frame go out whole (one\n"
              "write, the alternate screen entered once), that return's own clearing (one), and hiding the\n"
              "cursor (curs_set flushes at once); a frame larger than curses' output buffer (2,322 bytes at\n"
              "80 x 25) then goes out in two. Where the first frame takes more than 4 writes, that goal is missed.\n");
  return 0;
}
