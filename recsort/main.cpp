/*
 * Hands run_recsort to run_on_terminal, whose result becomes the exit status.
 */
#include "terminal/main_support.hpp"
#include "recsort.hpp"

int main() {
  return rec::run_on_terminal("recsort", [](rec::Console& console) { return rec::run_recsort(console); });
}
