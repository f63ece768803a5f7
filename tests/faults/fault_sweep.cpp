/*
 * Fails a program's file calls one at a time, with a fresh run for each, until a run ends without
 * meeting its armed call. Every run adds to one set of totals that the whole test program shares.
 * Those totals are printed after the last test, unless no run, fault or kill point was counted.
 */
#include "fault_sweep.hpp"

#include <cstring>

#include <gtest/gtest.h>

namespace rec::faults {

std::string Fault::describe() const {
  std::string what = "call " + std::to_string(nth);
  if (kind) what += " of kind " + std::string(test::file_call_name(*kind));
  what += " fails with " + std::string(strerrorname_np(err));
  if (partial) what += " (a write stops half-way)";
  return what;
}

Figures& figures() {
  static Figures f;
  return f;
}

namespace {

// Prints the totals once every test of the program has run.
class FiguresReport final : public ::testing::Environment {
 public:
  void TearDown() override {
    const Figures& f = figures();
    if (f.runs == 0 && f.faults_injected == 0 && f.kill_points == 0) return;
    std::printf(
        "[ figures  ] %ld runs, %ld I/O faults injected, %ld error boxes, %ld menu messages, %ld kill points, %ld records "
        "lost\n",
        f.runs, f.faults_injected, f.error_boxes, f.menu_messages, f.kill_points, f.records_lost);
    for (const auto& [call, n] : f.unreported) std::printf("[ figures  ] %ld failed %s calls needed no box\n", n, call.c_str());
  }
};
// The initializer registers the report before main starts; googletest owns the object and deletes
// it.
const auto* const kReport = ::testing::AddGlobalTestEnvironment(new FiguresReport);

}  // namespace

int sweep(int err, bool partial, std::optional<test::FileCall> kind, const std::function<bool(const Fault&)>& one_run) {
  int reached = 0;
  // Every run makes far fewer calls than this; the bound only stops a loop
  // that never gets through.
  constexpr int kMostCalls = 2000;
  for (int n = 1; n <= kMostCalls; ++n) {
    const Fault fault{n, err, partial, kind};
    // Labels failures raised inside one_run, for example "call 3 fails with EIO".
    SCOPED_TRACE(fault.describe());
    ++figures().runs;
    // This last run counts as a run but not as a fault: a program making 12 matching calls gives
    // 13 runs and returns 12.
    if (!one_run(fault)) return reached;
    ++reached;
    ++figures().faults_injected;
  }
  ADD_FAILURE() << "still reaching the armed call after " << kMostCalls << " calls";
  return reached;
}

}  // namespace rec::faults
