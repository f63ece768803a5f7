/*
 * Counts the records behind each template and paints the menu from those counts. count_all and
 * count_changed fill the MenuState and draw_menu only reads it, so a change shows once the caller
 * draws again. draw_menu clears the screen and paints everything, which also removes the box that
 * show_problem leaves behind.
 */
#include "menu_screen.hpp"

#include <string>

#include "screen/box.hpp"
#include "record/catalogue.hpp"
#include "screen/palette.hpp"
#include "record_count.hpp"

namespace rec {
namespace {

constexpr int kFrameLeft = 24, kFrameRight = 59;  // inner columns 25 to 58
// Name and count together fill the frame's inner width: 25 + 9 = 34.
constexpr int kNameWidth = 25, kCountWidth = 9;
constexpr int kNumberColumn = 19;  // a right-aligned number in columns 19 to 22
constexpr int kHintColumn = 19;

std::string right_aligned(const std::string& text, int width) {
  return text.size() >= static_cast<size_t>(width) ? text : std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

std::string left_aligned(const std::string& text, int width) {
  std::string out = text.substr(0, static_cast<size_t>(width));
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

// An odd blank goes to the right: 15 characters in 50 get 17 before and 18 after.
std::string centred(const std::string& text, int width) {
  const std::string cut = text.substr(0, static_cast<size_t>(width));
  const int left = (width - static_cast<int>(cut.size())) / 2;
  return left_aligned(std::string(static_cast<size_t>(left), ' ') + cut, width);
}

std::string count_text(const std::optional<long>& count) {
  return right_aligned(count ? number_text(*count) : "? ", kCountWidth);
}

}  // namespace

// Forgets the earlier looks, then counts. The result is dropped because both calls in run_master
// are followed by a full draw.
void count_all(FileSystem& files, MenuState& state) {
  state.looks = {};
  count_changed(files, state);
}

// The answer is about the counts, not the files: one rewritten with as many records as before gets
// a new look but calls for no redraw.
bool count_changed(FileSystem& files, MenuState& state) {
  bool changed = false;
  for (int n = 1; n <= kTemplateCount; ++n) {
    const auto i = static_cast<size_t>(n - 1);
    const std::string& name = find_template(n)->add_file;
    // Looked at before it is counted, so a write in between is seen at the
    // next look. A file not to be seen is counted each time: it shows 0, or
    // that it cannot be read.
    const FileLook look = look_at(files, name);
    if (look == state.looks[i] && look.size >= 0) continue;
    state.looks[i] = look;
    const std::optional<long> count = count_records(files, name).records;
    changed = changed || count != state.counts[i];
    state.counts[i] = count;
  }
  return changed;
}

void draw_menu(Screen& s, const MenuState& state) {
  s.hide_cursor();
  s.color(palette::list_ground);
  s.clear();

  s.locate(3, 1);
  s.print(centred("SELECT A TEMPLATE, THEN WHAT TO DO WITH IT", 80));
  s.color(palette::list_hint);
  s.locate(4, kNumberColumn);
  s.print(right_aligned("NO. ", 4));
  s.locate(4, kFrameLeft + 1);
  s.print(left_aligned("TEMPLATE", kNameWidth) + right_aligned("RECORDS ", kCountWidth));

  for (int n = 1; n <= kTemplateCount; ++n) {
    const int row = menu_row(n);
    s.color(palette::list_ground);
    s.locate(row, kNumberColumn);
    s.print(right_aligned(number_text(n), 4));
    if (n == state.selected) s.color(palette::list_bar);
    else s.color(palette::list_entry);
    s.locate(row, kFrameLeft + 1);
    s.print(left_aligned(find_template(n)->name, kNameWidth) + count_text(state.counts[static_cast<size_t>(n - 1)]));
  }

  s.color(palette::list_hint);
  // The top edge is in row 5 and the 13 entries in rows 6 to 18, so the bottom edge falls in row
  // 19.
  draw_box(s, {menu_row(0), kFrameLeft, kFrameRight - kFrameLeft - 1, kTemplateCount}, kSingleLines);

  s.locate(21, kHintColumn);
  s.print("Use Arrow keys Up/Down, Home/End, or type 1 to 13");
  s.locate(22, kHintColumn);
  s.print("<V> VIEW   <A> ADD   <S> SORT   <Q> QUIT");
  s.locate(23, kHintColumn);
  s.print("<ENTER> VIEW     <ESC> QUIT (ASKS FIRST)");
  s.locate(24, kHintColumn);
  s.print("<F1> ALL THE KEYS");

  s.color(palette::outer_frame);
  draw_box(s, {1, 1, Screen::kColumns - 2, Screen::kRows - 2}, kDoubleLines);
  // Printed after the frame, since the title takes columns 35 to 45 of its top edge.
  s.locate(1, 35);
  s.print(" MAIN MENU ");

  s.color(palette::plain);
}

// Texts longer than the 50 inner columns are cut by centred, and an empty one is printed as 50
// blanks, covering the menu beneath.
void show_problem(Console& console, const LaunchProblem& problem) {
  constexpr int kTop = 10, kLeft = 15, kRight = 66;
  constexpr int kInner = kRight - kLeft - 1;
  Screen& s = console.screen;
  alert_tone(console.sound, 1);
  s.color(palette::box_frame);
  draw_box(s, {kTop, kLeft, kInner, 3}, kDoubleLines);
  const std::string lines[3] = {problem.what, problem.why, problem.more};
  for (int i = 0; i < 3; ++i) {
    s.locate(kTop + 1 + i, kLeft + 1);
    s.print(centred(lines[i], kInner));
  }
  // Over the bottom edge, in row 14: (50 - 15) / 2 = 17, so the 15 characters take columns 33 to
  // 47.
  s.locate(kTop + 4, kLeft + 1 + (kInner - 15) / 2);
  s.print(" Press any key ");
  s.color(palette::plain);
  console.keys.wait_key();
}

}  // namespace rec
