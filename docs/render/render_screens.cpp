// Renders the README's screen pictures (--write DIR), or checks that the
// committed ones still match what the programs draw (--check DIR).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "screen_scenes.hpp"
#include "screen_svg.hpp"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so under --check a missing picture counts
// as stale.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

int usage() {
  std::fprintf(stderr, "usage: render_screens --write DIR | --check DIR [--fresh DIR] [--regenerate COMMAND]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode, dir, fresh, regenerate = "render_screens --write docs/screens";
  // Options are taken in pairs: the bound keeps argv[i + 1] in range and leaves a last option
  // without a value unread.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--write" || option == "--check") mode = option, dir = value;
    else if (option == "--fresh") fresh = value;
    else if (option == "--regenerate") regenerate = value;
    else return usage();
  }
  // An even argc means such a leftover. With --check docs --fresh it is 4, and usage is printed
  // instead of the option being dropped silently.
  if (mode.empty() || argc % 2 == 0) return usage();

  int stale = 0;
  for (const auto& scene : rec::docs::readme_scenes()) {
    // Declared outside the block so that the drawing outlives its console, which is destroyed
    // before the next scene starts with a new one.
    std::string svg;
    {
      rec::test::HeadlessConsole hc;  // its own temporary directory, left again at the end
      scene.run(hc);
      svg = rec::docs::screen_to_svg(hc.screen, scene.title);
    }
    const fs::path picture = fs::path(dir) / (scene.name + ".svg");
    if (mode == "--write") {
      if (!write(picture, svg)) {
        std::fprintf(stderr, "cannot write %s\n", picture.c_str());
        return 1;
      }
      std::printf("%s\n", picture.c_str());
      continue;
    }
    if (read(picture) == svg) continue;
    // Checking goes on after a mismatch, so one run names all stale pictures, whereas a failed
    // write stops the run at once.
    ++stale;
    std::fprintf(stderr, "%s no longer matches the screen the program draws\n", picture.c_str());
    if (!fresh.empty()) {
      fs::create_directories(fresh);
      write(fs::path(fresh) / (scene.name + ".svg"), svg);
      std::fprintf(stderr, "  as drawn now: %s\n", (fs::path(fresh) / (scene.name + ".svg")).c_str());
    }
  }
  // With --write the count stays 0, so a run that wrote all its pictures ends with status 0.
  if (stale) {
    std::fprintf(stderr, "%d picture(s) out of date; if the screens changed on purpose, regenerate them with:\n  %s\n",
                 stale, regenerate.c_str());
    return 1;
  }
  return 0;
}
