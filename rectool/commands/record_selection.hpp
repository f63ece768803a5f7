#pragma once
// The records a command works on: every one, or with --match TEXT those
// that find lists, letters folded as the sort folds them.
#include <optional>
#include <string>

#include "record/record_match.hpp"

namespace rec::tool {

class RecordSelection {
 public:
  // what names the text in the message for a character without a code
  // page 437 form.
  explicit RecordSelection(const std::optional<std::string>& text, const std::string& what = "--match");
  bool operator()(const unsigned char* record) const { return record_holds(record, folded_); }

 private:
  std::string folded_;
};

}  // namespace rec::tool
