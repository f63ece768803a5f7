#include "rectool/commands/record_selection.hpp"

#include "rectool/formats/cp437_text.hpp"
#include "rectool/formats/plain_form.hpp"
#include "record/error.hpp"

namespace rec::tool {

RecordSelection::RecordSelection(const std::optional<std::string>& text, const std::string& what) {
  if (!text) return;
  std::string bytes, problem;
  // The text is folded: a capital code page 437 lacks (U+00DA) is looked
  // for as its small letter, which it has.
  if (!append_cp437(bytes, *text, problem) &&
      (bytes.clear(), !append_cp437(bytes, in_a_case_code_page_437_has(*text), problem)))
    fail(code::illegal_function_call, what + ": " + problem);
  folded_ = sort_folded(bytes);
}

}  // namespace rec::tool
