/*
 * Reads the first number of a small text file. read_text_file finds and loads it,
 * parse_first_number sorts the text into blank, no number or a number, and the readers built on
 * them turn these outcomes into failures or a 0, each in its own way. template_of takes a number
 * already read and decides whether it selects a template.
 */
#include "storage/number_file.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "record/catalogue.hpp"
#include "record/error.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"

namespace rec {
namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// A result with neither empty nor value set means an item that is no number. "-.5e2" gives -50;
// "12abc", "1e" and a text that begins with a comma give no value, as the whole item must fit the
// form.
FirstNumber parse_first_number(std::string_view text) {
  FirstNumber result;
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i == text.size()) {
    result.empty = true;
    return result;
  }
  size_t end = i;
  while (end < text.size() && !is_blank(text[end]) && text[end] != ',') ++end;
  std::string item(text.substr(i, end - i));

  // Accept sign, digits, one point, digits, and an exponent; nothing else.
  size_t p = 0;
  if (p < item.size() && (item[p] == '+' || item[p] == '-')) ++p;
  size_t digits = 0;
  while (p < item.size() && is_digit(item[p])) ++p, ++digits;
  if (p < item.size() && item[p] == '.') {
    ++p;
    while (p < item.size() && is_digit(item[p])) ++p, ++digits;
  }
  if (digits == 0) return result;
  if (p < item.size() && (item[p] == 'e' || item[p] == 'E')) {
    size_t q = p + 1;
    if (q < item.size() && (item[q] == '+' || item[q] == '-')) ++q;
    size_t exp_digits = 0;
    while (q < item.size() && is_digit(item[q])) ++q, ++exp_digits;
    if (exp_digits == 0) return result;
    p = q;
  }
  if (p != item.size()) return result;
  result.value = std::strtod(item.c_str(), nullptr);
  return result;
}

std::string read_text_file(FileSystem& files, const std::string& name) {
  const std::string actual = resolve_name(files, name);
  const int fd = open_data_file(files, actual, O_RDONLY);
  if (fd < 0) fail_errno(errno, "cannot open " + actual);
  std::string text;
  char buffer[4096];
  // These files hold one short line; a huge one is read only at its start.
  while (text.size() < (1u << 16)) {
    const ssize_t n = files.pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (n < 0) {
      // Kept because close may change errno.
      const int err = errno;
      files.close(fd);
      fail_errno(err, "cannot read " + actual);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  files.close(fd);
  return text;
}

double read_number_file(FileSystem& files, const std::string& name) {
  const FirstNumber first = parse_first_number(read_text_file(files, name));
  if (first.empty) fail(code::input_past_end, name + " holds no number");
  if (!first.value) fail(code::type_mismatch, name + " does not begin with a number");
  return *first.value;
}

int read_template_number_whole(FileSystem& files) {
  const FirstNumber first = parse_first_number(read_text_file(files, kTemplateIndexName));
  if (first.empty) fail(code::input_past_end, std::string(kTemplateIndexName) + " holds no number");
  if (!first.value) return 0;
  // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double rounded = std::nearbyint(*first.value);
  // A large exponent can make the value infinite, which this test also turns away before the cast
  // to int.
  if (!(rounded >= INT16_MIN && rounded <= INT16_MAX)) return 0;
  return static_cast<int>(rounded);
}

// Rounding to single precision can make a number whole: 1.00000001 becomes 1 here and then selects
// template 1, which it would not as a double.
float read_template_number_single(FileSystem& files) {
  const FirstNumber first = parse_first_number(read_text_file(files, kTemplateIndexName));
  if (first.empty) fail(code::input_past_end, std::string(kTemplateIndexName) + " holds no number");
  return first.value ? static_cast<float>(*first.value) : 0.0f;
}

// No rounding is done here, so 2.5 selects nothing, nor does the 0 that stands for text.
std::optional<int> template_of(double number) {
  for (int t = 1; t <= kTemplateCount; ++t)
    if (number == static_cast<double>(t)) return t;
  return std::nullopt;
}

}  // namespace rec
