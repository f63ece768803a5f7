#include "rectool/commands/record_selection.hpp"

#include "rectool/formats/cp437_text.hpp"
#include "record/error.hpp"

namespace rec::tool {

RecordSelection::RecordSelection(const std::optional<std::string>& text, const std::string& what) {
  if (!text) return;
  std::string bytes, problem;
  if (!append_cp437(bytes, *text, problem)) fail(code::illegal_function_call, what + ": " + problem);
  folded_ = sort_folded(bytes);
}

}  // namespace rec::tool
