/*
 * Runs run_master through run_on_terminal, under the program name master.
 */
#include "terminal/main_support.hpp"
#include "master.hpp"

int main() { return rec::run_on_terminal("master", rec::run_master); }
