/*
 * Settles which template a command works on: a number given with -t is looked up directly,
 * otherwise the one read from the index file is, and a miss on either path throws.
 */
#include "rectool/commands/template_choice.hpp"

#include <string>

#include "record/error.hpp"
#include "storage/number_file.hpp"

namespace rec::tool {

const Template& choose_template(FileSystem& files, std::optional<int> given) {
  if (given) {
    const Template* t = find_template(*given);
    if (!t) fail(code::bad_file_name, "unknown template number " + std::to_string(*given) + " (templates are 1 to 13)");
    return *t;
  }
  const std::string hint = "; name the template with -t N (1 to 13)";
  float number;
  try {
    number = read_template_number_single(files);
  } catch (const Failure& f) {
    // Code and system error are carried over unchanged, so a caller that sorts failures by them
    // sees no difference; only the text gains the hint.
    throw Failure(f.code(), std::string(f.what()) + hint, f.system_error());
  }
  const Template* t = find_template(template_of(number));
  if (!t) fail(code::bad_file_name, std::string(kTemplateIndexName) + " holds no template number" + hint);
  return *t;
}

}  // namespace rec::tool
