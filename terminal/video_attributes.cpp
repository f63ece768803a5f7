#include "terminal/video_attributes.hpp"

namespace rec {

namespace {
constexpr int kLightGrey = 7, kRed = 4;
}

// Light grey is the paper that forms, bars and boxes stand on: it shows in
// reverse against the darker grounds of the screens. Red, the system's
// colour for what stands out (the selection bar, the field values, the
// frames of the boxes), and the bright colours show in bold, so that a bar
// is set off from the list it moves in and the values from their labels,
// as the colours set them off.
VideoAttributes video_attributes(int fg, int bg) {
  return VideoAttributes{bg == kLightGrey, fg == kRed || fg >= 8};
}

}  // namespace rec
