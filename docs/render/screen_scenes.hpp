#pragma once
// The screens the README shows, each reached by running the real program
// on a headless console with a small card file and a key script.
#include <functional>
#include <string>
#include <vector>

#include "headless_console.hpp"

namespace rec::docs {

struct Scene {
  std::string name;   // the picture's file name without .svg
  std::string title;  // what the picture shows
  // Leaves the console showing the screen; the key script running out ends
  // the program where it waits.
  std::function<void(test::HeadlessConsole&)> run;
};

std::vector<Scene> readme_scenes();

}  // namespace rec::docs
