#include "terminal/main_support.hpp"
#include "recsort.hpp"

int main() { return rec::run_on_terminal("recsort", rec::run_recsort); }
