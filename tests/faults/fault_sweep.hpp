#pragma once
// Runs a program once per file call with that one call failing, until a run
// gets through without reaching the armed call, and keeps the figures.
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "headless_console.hpp"

namespace rec::faults {

struct Fault {
  int nth = 0;
  int err = EIO;
  bool partial = false;                   // the failing write first writes half
  std::optional<test::FileCall> kind;     // count calls of this kind only

  void arm(test::FaultyFiles& files) const {
    if (kind) files.arm_kind(*kind, nth, err);
    else files.arm(nth, err);
    files.partial_writes = partial;
  }
  std::string describe() const;
};

// The errors every sweep injects, with and without a write cut short.
struct FaultStyle {
  int err;
  bool partial;
};
inline constexpr FaultStyle kFaultStyles[] = {{EIO, false}, {ENOSPC, false}, {ENOSPC, true}, {EACCES, false}};

// Totals over the whole test program, printed when it ends.
struct Figures {
  long runs = 0;
  long faults_injected = 0;
  long error_boxes = 0;
  long menu_messages = 0;  // the menu shows what stopped a program and stays
  long records_lost = 0;
  long kill_points = 0;  // a program stopped from outside at a chosen moment
  // Faults that needed no box: the kind of call, and how often.
  std::map<std::string, long> unreported;
};
Figures& figures();

// one_run(fault) runs the program with the fault armed and returns whether
// the fault was reached. Runs n = 1, 2, ... and returns how many were.
int sweep(int err, bool partial, std::optional<test::FileCall> kind, const std::function<bool(const Fault&)>& one_run);

}  // namespace rec::faults
