/*
 * Runs run_recview on the terminal and returns the outcome as exit status.
 */
#include "terminal/main_support.hpp"
#include "recview.hpp"

int main() { return rec::run_on_terminal("recview", rec::run_recview); }
