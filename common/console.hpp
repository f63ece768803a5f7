#pragma once
// Everything a program touches of the machine, so that each screen can run
// in-process on a headless console as well as on the real terminal.
#include "file_system.hpp"
#include "handover.hpp"
#include "keyboard.hpp"
#include "printer.hpp"
#include "screen.hpp"
#include "sound.hpp"

namespace rec {

struct Console {
  Screen& screen;
  Keyboard& keys;
  Sound& sound;
  Printer& printer;
  Handover& handover;
  FileSystem& files;
};

}  // namespace rec
