/*
 * Failures that follow a commit are turned into text as they arrive and thrown together as one
 * DoneBut, so that the steps after a failed one still run.
 */
#include "storage/done_but.hpp"

namespace rec {

DoneBut::DoneBut(int error_code, std::string done, std::string unfinished, std::string note, int system_error)
    : Failure(error_code, done + ", but " + unfinished, system_error),
      done_(std::move(done)),
      unfinished_(std::move(unfinished)),
      note_(std::move(note)) {}

void AfterCommit::failed(std::exception_ptr failure) {
  // The first failure chooses the error code, as it would have alone.
  if (parts_.empty()) code_ = code_of(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const DoneBut& d) {
    // A nested DoneBut gives only its unfinished part, as report puts its own done text in front
    // of the parts.
    parts_.push_back(d.unfinished());
  } catch (...) {
    parts_.push_back(describe(failure));
  }
}

void AfterCommit::report(const std::string& done, const std::string& note) const {
  if (parts_.empty()) return;
  std::string unfinished;
  for (const std::string& part : parts_) unfinished += (unfinished.empty() ? "" : "; ") + part;
  throw DoneBut(code_, done, unfinished, note);
}

}  // namespace rec
