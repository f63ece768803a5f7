/*
 * Ties the Terminal's lifetime to one run of a program and turns the Ending, or either of two
 * exceptions, into an exit status.
 */
#include "terminal/main_support.hpp"

#include <cstdio>

#include "ports/device_printer.hpp"
#include "storage/file_system.hpp"
#include "terminal/terminal.hpp"

namespace rec {

int run_on_terminal(const char* program_name, const std::function<Ending(Console&)>& program) {
  Screen screen;
  Ending ending;
  try {
    Terminal terminal(screen);
    DevicePrinter printer;
    Console console{screen, terminal, terminal, printer, terminal, posix_files(), &terminal};
    try {
      ending = program(console);
    } catch (const InputEnded&) {
      ending = Ending::quit(1, "");
    }
  } catch (const TerminalUnusable& e) {
    std::fprintf(stderr, "%s: %s\n", program_name, e.what());
    return 2;
  }
  // The Terminal has gone out of scope here, so its destructor has run before the message is
  // printed.
  if (!ending.message.empty()) std::fprintf(stderr, "%s: %s\n", program_name, ending.message.c_str());
  return ending.status;
}

}  // namespace rec
