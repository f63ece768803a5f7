#pragma once
// The screen model as an SVG picture: PC colours, code page 437 glyphs in
// a monospace font, box lines drawn as lines so that they join whatever
// font the viewer has.
#include <string>

#include "screen/screen.hpp"

namespace rec::docs {

// Deterministic: the same screen always gives the same bytes.
std::string screen_to_svg(const Screen& screen, const std::string& title);

}  // namespace rec::docs
