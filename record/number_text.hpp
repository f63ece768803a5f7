#pragma once
// The number format of the screens and the counter files: a blank or a
// minus sign, the digits, one blank. The counter file is written in it, so
// it stands below both.
#include <string>

namespace rec {

std::string number_text(long long n);

}  // namespace rec
