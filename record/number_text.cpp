#include "record/number_text.hpp"

namespace rec {

std::string number_text(long long n) {
  // Built by hand: the sign place of a positive number is a blank.
  const unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  std::string out(1, n < 0 ? '-' : ' ');
  out += std::to_string(magnitude);
  out += ' ';
  return out;
}

}  // namespace rec
