#include "master.hpp"

#include <chrono>
#include <optional>

#include "record/catalogue.hpp"
#include "record/error.hpp"
#include "screen/key_help.hpp"
#include "menu_screen.hpp"
#include "screen/message_box.hpp"
#include "storage/number_file.hpp"
#include "screen/palette.hpp"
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

// Moves the bar by one template; at either end only the beep.
void step_bar(Console& console, MenuState& state, int by) {
  const int to = state.selected + by;
  if (to < 1 || to > kTemplateCount) console.sound.beep();
  else state.selected = to;
}

// Typing a number: a digit chooses its template, and "1" followed within a
// second by "0" to "3" chooses 10 to 13, as the list's type-ahead pauses.
class NumberTyping {
 public:
  static constexpr std::chrono::seconds kPause{1};
  void pause() { after_one_ = false; }
  // Every key passes here before it acts, so that a "1" pairs only with the
  // very next key.
  void see() {
    follows_one_ = after_one_;
    after_one_ = false;
  }
  void take(MenuState& state, const Key& k) {
    const int digit = k.first - '0';
    if (follows_one_ && digit <= 3) {
      state.selected = 10 + digit;
    } else if (digit > 0) {
      state.selected = digit;
      after_one_ = digit == 1;
    }
  }
  static bool is_digit(Key k) { return !k.is_extended() && k.first >= '0' && k.first <= '9'; }

 private:
  bool follows_one_ = false;
  bool after_one_ = false;
};

Ending quit(Screen& s) {
  s.color(palette::plain);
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

  // Nothing: the menu stays up and reads the next key.
  using Step = std::optional<Ending>;
  const auto redrawn = [&] {
    draw_menu(console.screen, state);
    return Step{};
  };
  const auto start = [&](Action action) {
    const auto problem = launch(console, *find_template(state.selected), action);
    if (!problem) return Step{Ending::quit(0, "")};
    show_problem(console, *problem);
    count_all(console.files, state);
    return redrawn();
  };
  KeyTable<Step> keys = {
      {.keys = {}, .does = "chooses a template; 1, then 0 to 3 within a second: 10 to 13",
       .act = [&](Key k) { typing.take(state, k); return redrawn(); }, .also = NumberTyping::is_digit, .called = "0 to 9"},
      {.keys = {Key::extended(scan::up)}, .does = "the template above", .act = [&](Key) { step_bar(console, state, -1); return redrawn(); }},
      {.keys = {Key::extended(scan::down)}, .does = "the template below", .act = [&](Key) { step_bar(console, state, 1); return redrawn(); }},
      {.keys = {Key::extended(scan::home), Key::extended(scan::page_up)}, .does = "the first template",
       .act = [&](Key) { state.selected = 1; return redrawn(); }},
      {.keys = {Key::extended(scan::end), Key::extended(scan::page_down)}, .does = "the last template",
       .act = [&](Key) { state.selected = kTemplateCount; return redrawn(); }},
      {.keys = {Key::plain(key::enter), Key::plain('v'), Key::plain('V')}, .does = "views the template's records",
       .act = [&](Key) { return start(Action::view); }},
      {.keys = {Key::plain('a'), Key::plain('A')}, .does = "adds records to it", .act = [&](Key) { return start(Action::add); }},
      {.keys = {Key::plain('s'), Key::plain('S')}, .does = "sorts its records by keyword", .act = [&](Key) { return start(Action::sort); }},
      {.keys = {Key::plain('q'), Key::plain('Q')}, .does = "leaves the menu", .act = [&](Key) { return Step{quit(console.screen)}; }},
      {.keys = {Key::plain(key::esc)}, .does = "leaves the menu once you say yes",
       .act = [&](Key) {
         // An Esc that the program just left still had in the terminal's queue
         // must not end the menu by itself.
         if (message_box(console, "LEAVE THE MENU ?", Buttons::yes_no) == answer::yes) return Step{quit(console.screen)};
         return redrawn();
       }},
  };
  add_help_row(console, keys, Step{});

  // The counts follow what other programs write: a look each second, when
  // no key comes and between keys.
  constexpr std::chrono::seconds kLookEvery{1};
  auto looked = std::chrono::steady_clock::now();
  for (;;) {
    const std::optional<Key> next = console.keys.wait_key_for(NumberTyping::kPause);
    if (!next || std::chrono::steady_clock::now() - looked >= kLookEvery) {
      looked = std::chrono::steady_clock::now();
      if (count_changed(console.files, state)) draw_menu(console.screen, state);
    }
    if (!next) {
      typing.pause();
      continue;
    }
    const Key k = *next;
    typing.see();
    if (const auto* row = row_for(keys, k))
      if (Step ending = row->act(k)) return *ending;
  }
}

}  // namespace rec
