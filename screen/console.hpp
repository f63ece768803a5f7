#pragma once
// Everything a program touches of the machine, so that each screen can run
// in-process on a headless console as well as on the real terminal.
#include "storage/file_system.hpp"
#include "ports/handover.hpp"
#include "ports/keyboard.hpp"
#include "ports/printer.hpp"
#include "screen/screen.hpp"
#include "ports/sound.hpp"

namespace rec {

// Where the screen model is shown. Reading a key shows it anyway; a screen
// that stays up while the program works without keys (the sort's notice)
// shows it explicitly.
class Display {
 public:
  virtual ~Display() = default;
  virtual void show() = 0;
};

struct Console {
  Screen& screen;
  Keyboard& keys;
  Sound& sound;
  Printer& printer;
  Handover& handover;
  FileSystem& files;
  Display* display = nullptr;  // none on a headless console
};

// The same console reading its keys through another keyboard (one that
// watches or filters the keys on their way).
inline Console with_keyboard(const Console& console, Keyboard& keys) {
  return Console{console.screen, keys, console.sound, console.printer, console.handover, console.files, console.display};
}

inline void show_now(Console& console) {
  if (console.display) console.display->show();
}

}  // namespace rec
