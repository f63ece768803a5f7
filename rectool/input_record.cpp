/*
 * Words an import failure as file:line:column: what, leaving out a line or column that is not
 * above zero, under the type-mismatch code.
 */
#include "input_record.hpp"

namespace rec::tool {
namespace {

std::string located(const std::string& file, SourcePlace place, const std::string& what) {
  std::string s = file;
  if (place.line > 0) s += ":" + std::to_string(place.line);
  if (place.column > 0) s += ":" + std::to_string(place.column);
  return s + ": " + what;
}

}  // namespace

ImportError::ImportError(const std::string& file, SourcePlace place, const std::string& what)
    : Failure(code::type_mismatch, located(file, place, what)) {}

}  // namespace rec::tool
