/*
 * Runs the entry program on the terminal; the result is the exit status.
 */
#include "terminal/main_support.hpp"
#include "recadd.hpp"

int main() { return rec::run_on_terminal("recadd", rec::run_recadd); }
