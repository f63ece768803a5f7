#pragma once
#include "screen/console.hpp"

namespace rec {

// The save prompt of both forms: draws "Save the record ? Y/N" in its box
// over the form and waits for Y or
// N in either case; every other key, an extended one included, sounds the
// alert tone and is asked again. True for Y.
bool ask_to_save(Console& console);

}  // namespace rec
