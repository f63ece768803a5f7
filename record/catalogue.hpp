#pragma once
// The thirteen built-in templates: names, file names and field labels.
#include <array>
#include <optional>
#include <string>

namespace rec {

enum class Program { view, add, sort };

struct Template {
  int number;
  const char* name;
  // The programs spell some record-file names with different capitals; all
  // reach the same file because names are resolved without regard to case.
  const char* view_file;
  const char* add_file;
  const char* sort_file;
  const char* counter_file;
  // Label of field k (1 to 23) is labels[k - 1], drawn on row k + 1.
  std::array<const char*, 23> labels;
};

inline constexpr int kTemplateCount = 13;
inline constexpr const char* kBlankLabel = "                                        ";
inline constexpr const char* kWarningLine1 = "     WARNING: File 'Template.idx'       ";
inline constexpr const char* kWarningLine2 = "     is missing or damaged.             ";

// The entry for 1 to kTemplateCount, or null for any other number.
const Template* find_template(std::optional<int> number);
// A number without an entry works on the files of the last template, "No
// template".
const Template& template_or_none(std::optional<int> number);
std::string record_file_name(const Template& t, Program program);

}  // namespace rec
