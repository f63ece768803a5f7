#pragma once
// The screen programs' wait for the data lock: a notice on the screen while
// another program writes, and Esc to give up.
#include "screen/console.hpp"
#include "storage/data_lock.hpp"

namespace rec {

// Esc pressed while waiting: a failure like any other (permission denied,
// as for a file another holds), which the menu can tell apart.
struct GaveUpWaiting : Failure {
  GaveUpWaiting();
};

// The lock, waiting while another program holds it with a notice on the
// screen that says so. Esc gives up, which is a failure (the error trap)
// with nothing written. The screen under the notice is put back once the
// lock is had.
DataLock take_data_lock(Console& console);

// The notice shown meanwhile (rows 11 to 14).
void draw_lock_notice(Screen& s);

}  // namespace rec
