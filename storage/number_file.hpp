#pragma once
// template.idx and the counter files hold one decimal number as text.
#include <optional>
#include <string>
#include <string_view>

#include "storage/file_system.hpp"

namespace rec {

struct FirstNumber {
  bool empty = false;           // nothing but blanks: reading it runs past the end
  std::optional<double> value;  // empty when the first item is not a number
};

// The first blank-separated item of a text, read as a decimal number.
FirstNumber parse_first_number(std::string_view text);

// Reads a whole (small) text file; a missing file is "file not found".
std::string read_text_file(FileSystem& files, const std::string& name);

// The number file's first number; an empty file is a failure ("input past
// end"), a first item that is not a number is a type mismatch.
double read_number_file(FileSystem& files, const std::string& name);

inline constexpr const char* kTemplateIndexName = "template.idx";

// recview's reading: a 16-bit whole number, rounded to the nearest. Text
// that is not a number, and numbers outside 16 bits, read as 0, so that they
// select the file of template 13 and show the template-number warning.
int read_template_number_whole(FileSystem& files);
// recadd's and recsort's reading: single precision; text reads as 0.
float read_template_number_single(FileSystem& files);

// The template a number selects, when it matches 1 to 13 exactly.
std::optional<int> template_of(double number);

}  // namespace rec
