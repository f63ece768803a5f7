// rectool: the record files of a data directory on the command line.
#include <csignal>

#include "rectool/command_line.hpp"

int main(int argc, char** argv) {
  // A file-size limit must show as a failed write (EFBIG) that leaves the
  // files as they were, not as a signal that kills us halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  return rec::tool::run_command_line(argc, argv);
}
