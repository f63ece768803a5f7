#pragma once

namespace rec {

inline constexpr double kTicksPerSecond = 18.2;

class Sound {
 public:
  virtual ~Sound() = default;
  // A tone of the given pitch for a number of clock ticks (1/18.2 s).
  virtual void tone(int hertz, int ticks) = 0;
  // The standard short beep, also the console bell of the field editor.
  virtual void beep() = 0;
};

// 400 Hz, then 200 Hz, each for the given number of ticks.
inline void alert_tone(Sound& sound, int ticks) {
  sound.tone(400, ticks);
  sound.tone(200, ticks);
}

}  // namespace rec
