#include "master.hpp"

#include <chrono>
#include <optional>

#include "catalogue.hpp"
#include "error.hpp"
#include "menu_screen.hpp"
#include "message_box.hpp"
#include "number_file.hpp"
#include "program_launch.hpp"

namespace rec {
namespace {

// Coming back from a program, the bar stands where the user left it.
int last_choice(FileSystem& files) {
  try {
    const int number = read_template_number_whole(files);
    if (find_template(number)) return number;
  } catch (const Failure&) {
  }
  return 1;
}

std::optional<Action> action_for(const Key& k) {
  if (k.is_extended()) return std::nullopt;
  switch (k.first) {
    case key::enter: case 'v': case 'V': return Action::view;
    case 'a': case 'A': return Action::add;
    case 's': case 'S': return Action::sort;
    default: return std::nullopt;
  }
}

// Moves the bar for a movement key; false for any other key.
bool move_bar(Console& console, MenuState& state, const Key& k) {
  if (!k.is_extended()) return false;
  switch (k.second) {
    case scan::up:
      if (state.selected > 1) --state.selected;
      else console.sound.beep();
      return true;
    case scan::down:
      if (state.selected < kTemplateCount) ++state.selected;
      else console.sound.beep();
      return true;
    case scan::home:
    case scan::page_up:
      state.selected = 1;
      return true;
    case scan::end:
    case scan::page_down:
      state.selected = kTemplateCount;
      return true;
    default:
      return false;
  }
}

// Typing a number: a digit chooses its template, and "1" followed within a
// second by "0" to "3" chooses 10 to 13, as the list's type-ahead pauses.
class NumberTyping {
 public:
  static constexpr std::chrono::seconds kPause{1};
  void pause() { after_one_ = false; }
  bool take(MenuState& state, const Key& k) {
    const bool follows_one = after_one_;
    after_one_ = false;
    if (k.is_extended() || k.first < '0' || k.first > '9') return false;
    const int digit = k.first - '0';
    if (follows_one && digit <= 3) {
      state.selected = 10 + digit;
    } else if (digit > 0) {
      state.selected = digit;
      after_one_ = digit == 1;
    }
    return true;
  }

 private:
  bool after_one_ = false;
};

Ending quit(Screen& s) {
  s.color(7, 0);
  s.clear();
  return Ending::quit(0, "");
}

}  // namespace

Ending run_master(Console& console) {
  MenuState state;
  state.selected = last_choice(console.files);
  NumberTyping typing;
  count_all(console.files, state);
  draw_menu(console.screen, state);
  for (;;) {
    const std::optional<Key> next = console.keys.wait_key_for(NumberTyping::kPause);
    if (!next) {
      typing.pause();
      continue;
    }
    const Key k = *next;
    if (typing.take(state, k) || move_bar(console, state, k)) {
      draw_menu(console.screen, state);
      continue;
    }
    if (k == Key::plain('q') || k == Key::plain('Q')) return quit(console.screen);
    if (k == Key::plain(key::esc)) {
      // An Esc that the program just left still had in the terminal's queue
      // must not end the menu by itself.
      if (message_box(console, "LEAVE THE MENU ?", Buttons::yes_no) == answer::yes) return quit(console.screen);
      draw_menu(console.screen, state);
      continue;
    }
    const std::optional<Action> action = action_for(k);
    if (!action) continue;
    const auto problem = launch(console, *find_template(state.selected), *action);
    if (!problem) return Ending::quit(0, "");
    show_problem(console, *problem);
    count_all(console.files, state);
    draw_menu(console.screen, state);
  }
}

}  // namespace rec
