#include "record/number_text.hpp"

#include <charconv>
#include <cmath>

namespace rec {

std::string number_text(long long n) {
  // Built by hand: the sign place of a positive number is a blank.
  const unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  std::string out(1, n < 0 ? '-' : ' ');
  out += std::to_string(magnitude);
  out += ' ';
  return out;
}

std::string plain_number(double v) {
  char text[64];
  const bool single = std::isfinite(v) && static_cast<double>(static_cast<float>(v)) == v;
  const auto end = single ? std::to_chars(text, text + sizeof text, static_cast<float>(v)).ptr
                          : std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

}  // namespace rec
