#pragma once
// One commit point, one report. Every change to the data directory has a
// step after which it stands (the rename that puts a file in place, the
// sync of an appended record): a failure before it leaves the files as they
// were; a failure after it must not be told as if nothing had changed, or
// the user does it again (types the record twice, imports the file twice).
// Such a failure is a DoneBut: what was done, and what was not finished.
#include <exception>
#include <string>
#include <vector>

#include "record/error.hpp"

namespace rec {

class DoneBut : public Failure {
 public:
  // done says what is on disk ("record 2 of QKaddr.dat was moved to
  // QKaddr.del"), unfinished what was not finished and why. note, when
  // given, is the line a screen shows after the error box.
  DoneBut(int error_code, std::string done, std::string unfinished, std::string note = "", int system_error = 0);
  const std::string& done() const { return done_; }
  const std::string& unfinished() const { return unfinished_; }
  const std::string& note() const { return note_; }

 private:
  std::string done_, unfinished_, note_;
};

// The steps that follow a commit point: each is run even when one before it
// failed (the change stands, so the rest of it is still owed), and their
// failures are gathered into one DoneBut.
class AfterCommit {
 public:
  // A failure of the commit itself that came after it took effect (the
  // directory's sync after the rename), or of a step after it.
  void failed(std::exception_ptr failure);
  template <typename Step>
  void step(Step&& s) {
    try {
      s();
    } catch (...) {
      failed(std::current_exception());
    }
  }
  bool finished() const { return parts_.empty(); }
  // Throws the DoneBut for done, when anything was not finished.
  void report(const std::string& done, const std::string& note = "") const;

 private:
  std::vector<std::string> parts_;
  int code_ = 0;
};

}  // namespace rec
