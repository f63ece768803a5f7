#pragma once
// The notice shown in place of the screen while the terminal is smaller
// than 80 x 25, worded to fit whatever size it has.
#include <string>
#include <vector>

namespace rec {

// The notice's lines for a terminal of that width and height: at most
// height lines of at most width characters, words never broken where a
// wording fits; shorter wordings for smaller terminals.
std::vector<std::string> size_notice(int width, int height);

}  // namespace rec
