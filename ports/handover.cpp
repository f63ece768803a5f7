/*
 * Rethrows a failed start of the menu as file not found, keeping text and system error.
 */
#include "ports/handover.hpp"

#include "record/error.hpp"

namespace rec {

void Handover::start_master() {
  try {
    start("master");
  } catch (const Failure& f) {
    if (f.code() == code::file_not_found) throw;
    throw Failure(code::file_not_found, f.what(), f.system_error());
  }
}

}  // namespace rec
