#include "rectool/formats/input_record.hpp"

namespace rec::tool {
namespace {

std::string located(const std::string& file, SourcePlace place, const std::string& what) {
  // Appended piece by piece: GCC 12 sees a false overlap in "x" + string.
  std::string s = file;
  if (place.line > 0) s.append(":").append(std::to_string(place.line));
  if (place.column > 0) s.append(":").append(std::to_string(place.column));
  return s.append(": ").append(what);
}

}  // namespace

ImportError::ImportError(const std::string& file, SourcePlace place, const std::string& what)
    : Failure(code::type_mismatch, located(file, place, what)) {}

ImportError::ImportError(const std::string& what) : Failure(code::overflow, what) {}

}  // namespace rec::tool
