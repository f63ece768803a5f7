#pragma once
// How the PC colour pairs show on a terminal without colours (a vt100, a
// monochrome xterm): as video attributes that keep apart what the colours
// keep apart on each screen.
namespace rec {

struct VideoAttributes {
  bool reverse = false;
  bool bold = false;
  bool operator==(const VideoAttributes&) const = default;
};

VideoAttributes video_attributes(int fg, int bg);

}  // namespace rec
