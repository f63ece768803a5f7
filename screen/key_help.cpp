/*
 * Shows a list of keys in a centred box sized to its contents, waits for a key, and puts the
 * screen back from a copy taken before drawing.
 */
#include "screen/key_help.hpp"

#include <algorithm>

#include "screen/box.hpp"
#include "screen/palette.hpp"

namespace rec {
namespace {

constexpr const char* kTitle = " KEYS ";
constexpr const char* kClosing = " ANY KEY CLOSES THIS BOX ";

// The member pointer lets one loop measure either column; no lines give 0.
int widest(const std::vector<KeyHelpLine>& lines, std::string KeyHelpLine::*part) {
  size_t w = 0;
  for (const auto& l : lines) w = std::max(w, (l.*part).size());
  return static_cast<int>(w);
}

void print_centred(Screen& s, int row, int left, int inner, const std::string& text) {
  s.locate(row, left + 1 + (inner - static_cast<int>(text.size())) / 2);
  s.print(text);
}

}  // namespace

void show_key_help(Console& console, const std::vector<KeyHelpLine>& all) {
  Screen& s = console.screen;
  const Screen under = s;
  // A table longer than the screen would only lose its last rows.
  const std::vector<KeyHelpLine> lines(all.begin(), all.begin() + std::min<long>(static_cast<long>(all.size()), Screen::kRows - 2));
  const int names = widest(lines, &KeyHelpLine::keys), does = widest(lines, &KeyHelpLine::does);
  // The closing caption sets the least width, the screen less the two side lines the greatest.
  const int inner = std::min(Screen::kColumns - 2, std::max(2 + names + 2 + does + 1, static_cast<int>(std::string(kClosing).size()) + 2));
  const int rows = static_cast<int>(lines.size());
  // On a 25-row screen, 10 lines give top 7 and a last row of 18.
  const int top = (Screen::kRows - rows - 2) / 2 + 1, left = (Screen::kColumns - inner - 2) / 2 + 1;

  s.hide_cursor();
  s.color(palette::box_frame);
  draw_box(s, {top, left, inner, rows}, kDoubleLines, BoxFill::blanks);
  print_centred(s, top, left, inner, kTitle);
  print_centred(s, top + rows + 1, left, inner, kClosing);
  for (int i = 0; i < rows; ++i) {
    const KeyHelpLine& l = lines[static_cast<size_t>(i)];
    s.color(palette::help_keys);
    s.locate(top + 1 + i, left + 2);
    s.print(l.keys.substr(0, static_cast<size_t>(inner - 2)));
    s.color(palette::box_text);
    s.locate(top + 1 + i, left + 2 + names + 2);
    // Without the lower limit of 0, a negative width would turn into a huge count and the text
    // would run over the frame.
    s.print(l.does.substr(0, static_cast<size_t>(std::max(0, inner - names - 4))));
  }
  // The key is dropped, so it does not reach the screen underneath.
  console.keys.wait_key();
  s = under;
}

}  // namespace rec
