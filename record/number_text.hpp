#pragma once
// The one place numbers become text, for the screens, the counter files
// and every message alike. The counter file is written in the screen's
// number format, so it stands below both.
#include <string>

namespace rec {

// The number format of the screen and the counter file: a blank or a minus
// sign, the digits, one blank.
std::string number_text(long long n);

// A number as a person reads it in a message: 7, 2.5, 1e+10. A value that
// is a single-precision number (a counter, a template number as the
// programs read them) is written as that, not as its double's digits.
std::string plain_number(double v);

}  // namespace rec
