#pragma once
// One record as an import file gives it: 24 texts in UTF-8 (the keyword,
// then fields 1 to 23) and where in the file each one begins.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "record/error.hpp"
#include "record/record.hpp"

namespace rec::tool {

struct SourcePlace {
  long line = 0;
  long column = 0;  // 0 where only the line is told
};

struct InputRecord {
  SourcePlace place;  // where the record begins
  std::array<std::string, kSlotCount> texts;
  std::array<SourcePlace, kSlotCount> places;
  // What the reader left out or changed on the way in, a message line each
  // with the line of the file it concerns.
  std::vector<std::pair<long, std::string>> notes;
};

// Receives the records of an import file one by one, in file order.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void take(const InputRecord& record) = 0;
};

// A fault in an import file: "FILE:LINE[:COLUMN]: what".
class ImportError : public Failure {
 public:
  ImportError(const std::string& file, SourcePlace place, const std::string& what);
  // The input refused whole (too large, or too many records for the file).
  explicit ImportError(const std::string& what);
};

}  // namespace rec::tool
