/*
 * Runs a modal question: the button set becomes a list of labels and results, and a key table
 * built over that list turns each key into either a result or a move of the selection. The loop
 * redraws the box, reads one key and hands it to the first matching row, until an action yields a
 * result. The actions share the selected index by reference with the drawing.
 */
#include "screen/message_box.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "screen/box.hpp"
#include "screen/key_table.hpp"
#include "screen/palette.hpp"

namespace rec {
namespace {

struct Button {
  const char* label;
  int access;  // upper-case access key
  int result;
};

constexpr int kTop = 10, kLeft = 20, kInner = 40;

void draw(Screen& s, std::string_view prompt, const std::vector<Button>& buttons, size_t selected) {
  s.color(palette::box_frame);
  draw_box(s, {kTop, kLeft, kInner, 3}, kDoubleLines, BoxFill::blanks);

  s.color(palette::box_text);
  const size_t line_end = prompt.find('\n');
  s.locate(kTop + 1, kLeft + 2);
  // Without a line end the minimum picks 38, so longer text is cut, not wrapped.
  s.print(prompt.substr(0, std::min<size_t>(line_end, kInner - 2)));
  if (line_end != std::string_view::npos) {
    s.locate(kTop + 2, kLeft + 2);
    s.print(prompt.substr(line_end + 1, kInner - 2));
  }

  int width = 0;
  for (const auto& b : buttons) width += static_cast<int>(std::string_view(b.label).size()) + 4;
  width += 2 * (static_cast<int>(buttons.size()) - 1);
  // Centres the row of buttons: "< Yes >" and "< No >" take 7 + 6 cells and a gap of 2, so 15 of
  // 40, and start at column 21 + 12 = 33.
  int column = kLeft + 1 + (kInner - width) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const bool on = i == selected;
    s.color(on ? palette::chosen_button : palette::box_text);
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
  // Also the fallback for a value outside the enumeration, so the list is never empty, which
  // back() and size() - 1 rely on.
  return {{"OK", 'O', answer::ok}, {"Cancel", 'C', answer::cancel}};
}

}  // namespace

int message_box(Console& console, std::string_view prompt, Buttons set, Preselect preselect) {
  const std::vector<Button> buttons = buttons_of(set);
  size_t selected = preselect == Preselect::last_button ? buttons.size() - 1 : 0;
  // Nothing: the box stays and reads the next key.
  using Step = std::optional<int>;
  // Going back is a step of size - 1, which keeps the unsigned index from passing below zero: of
  // two buttons, 0 goes to (0 + 1) % 2 = 1. A lone button stays at 0.
  const auto moved = [&](size_t by) {
    selected = (selected + by) % buttons.size();
    return Step{};
  };
  KeyTable<Step> keys = {
      {.keys = {Key::plain(key::enter)}, .does = "the chosen button", .act = [&](Key) { return Step{buttons[selected].result}; }},
      {.keys = {Key::plain(key::esc)}, .does = "the last button", .act = [&](Key) { return Step{buttons.back().result}; }},
      {.keys = {Key::plain(key::tab), Key::extended(scan::right)}, .does = "the next button", .act = [&](Key) { return moved(1); }},
      {.keys = {Key::extended(scan::shift_tab), Key::extended(scan::left)}, .does = "the button before",
       .act = [&](Key) { return moved(buttons.size() - 1); }},
  };
  for (const Button& b : buttons)
    keys.push_back({.keys = {Key::plain(b.access), Key::plain(b.access - 'A' + 'a')}, .does = b.label,
                    .act = [result = b.result](Key) { return Step{result}; }});

  console.screen.hide_cursor();
  for (;;) {
    draw(console.screen, prompt, buttons, selected);
    const Key k = console.keys.wait_key();
    if (const auto* row = row_for(keys, k))
      if (const Step result = row->act(k)) return *result;
  }
}

}  // namespace rec
