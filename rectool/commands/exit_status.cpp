/*
 * Rethrows the stored exception to sort it by type; whatever is neither a busy directory nor an
 * import error gives 2.
 */
#include "rectool/commands/streams.hpp"
#include "rectool/formats/input_record.hpp"

namespace rec::tool {

int status_of_failure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const DirectoryBusy&) {
    return kBusyStatus;
  } catch (const ImportError&) {
    return 1;
  } catch (...) {
    return 2;
  }
}

}  // namespace rec::tool
