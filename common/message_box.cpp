/*
 * Shows a message box on a text screen and returns the result code of the button chosen. The
 * button list is built once; then a loop redraws the whole box, waits for a key, and either
 * returns or moves the selection, so the highlight is current at each wait. The cursor stays
 * hidden on return, and the screen under the box is not put back.
 */
#include "message_box.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "box.hpp"

namespace rec {
namespace {

struct Button {
  const char* label;
  int access;  // upper-case access key
  int result;
};

constexpr int kTop = 10, kLeft = 20, kInner = 40;

void draw(Screen& s, std::string_view prompt, const std::vector<Button>& buttons, size_t selected) {
  s.color(4, 7);
  draw_box(s, {kTop, kLeft, kInner, 3}, kDoubleLines, BoxFill::blanks);

  s.color(0, 7);
  const size_t line_end = prompt.find('\n');
  s.locate(kTop + 1, kLeft + 2);
  // Without a newline line_end is npos, and min caps the row at 38 characters, which leaves one
  // column free on each side of the 40 inside.
  s.print(prompt.substr(0, std::min<size_t>(line_end, kInner - 2)));
  if (line_end != std::string_view::npos) {
    s.locate(kTop + 2, kLeft + 2);
    s.print(prompt.substr(line_end + 1, kInner - 2));
  }

  int width = 0;
  for (const auto& b : buttons) width += static_cast<int>(std::string_view(b.label).size()) + 4;
  width += 2 * (static_cast<int>(buttons.size()) - 1);
  // For OK and Cancel the width is 6 + 10 + 2 = 18, so the first button starts at column 20 + 1 +
  // 11 = 32.
  int column = kLeft + 1 + (kInner - width) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const bool on = i == selected;
    s.color(on ? 15 : 0, on ? 4 : 7);
    s.locate(kTop + 3, column);
    const std::string text = std::string("< ") + buttons[i].label + " >";
    s.print(text);
    column += static_cast<int>(text.size()) + 2;
  }
}

std::vector<Button> buttons_of(Buttons set) {
  switch (set) {
    case Buttons::ok: return {{"OK", 'O', answer::ok}};
    case Buttons::yes_no: return {{"Yes", 'Y', answer::yes}, {"No", 'N', answer::no}};
    case Buttons::ok_cancel: break;
  }
  return {{"OK", 'O', answer::ok}, {"Cancel", 'C', answer::cancel}};
}

}  // namespace

int message_box(Console& console, std::string_view prompt, Buttons set, Preselect preselect) {
  const std::vector<Button> buttons = buttons_of(set);
  size_t selected = preselect == Preselect::last_button ? buttons.size() - 1 : 0;
  console.screen.hide_cursor();
  for (;;) {
    draw(console.screen, prompt, buttons, selected);
    const Key k = console.keys.wait_key();
    if (k == Key::plain(key::enter)) return buttons[selected].result;
    // Esc answers with the last button: Cancel, No, or OK where it stands alone.
    if (k == Key::plain(key::esc)) return buttons.back().result;
    if (k == Key::plain(key::tab) || k == Key::extended(scan::right)) selected = (selected + 1) % buttons.size();
    else if (k == Key::extended(scan::shift_tab) || k == Key::extended(scan::left)) selected = (selected + buttons.size() - 1) % buttons.size();
    else if (!k.is_extended())
      for (const auto& b : buttons)
        if (k.first == b.access || k.first == b.access - 'A' + 'a') return b.result;
  }
}

}  // namespace rec
