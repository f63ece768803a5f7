#include "keyword_list.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "screen/box.hpp"
#include "record/catalogue.hpp"
#include "record/error.hpp"
#include "find_prompt.hpp"
#include "screen/key_help.hpp"
#include "list_search.hpp"
#include "storage/number_file.hpp"
#include "screen/palette.hpp"
#include "record/record_match.hpp"
#include "storage/record_place.hpp"
#include "storage/record_reader.hpp"
#include "ports/sound.hpp"
#include "type_ahead.hpp"

namespace rec {
namespace {

constexpr int kListRows = 13;

void open_chosen_file(Console& console, Browser& b) {
  const int number = read_template_number_whole(console.files);
  const Template& t = template_or_none(template_of(number));
  b.file.reset();
  b.file.emplace(console.files, record_file_name(t, Program::view));
  b.chosen = &t;
}

// The list painted from the record file open now.
void paint_list(Console& console, Browser& b) {
  Screen& s = console.screen;

  if (b.bar_row > kListRows) {
    b.bar_row = kListRows;
    ++b.list_offset;
  }
  if (b.bar_row < 1) {
    b.bar_row = 1;
    if (--b.list_offset == -1) {
      b.list_offset = 0;
      console.sound.beep();
    }
  }
  if (b.list_offset + kListRows > kLargestRecordNumber)
    fail(code::overflow, "record number " + std::to_string(b.list_offset + kListRows) + " is beyond " +
                             std::to_string(kLargestRecordNumber));

  for (int i = 1; i <= kListRows; ++i) {
    const int r = b.list_offset + i;
    b.record = b.file->read(r);
    s.color(palette::list_entry);
    s.locate(6 + i, 33);
    s.print(zeros_as_blanks(b.record.keyword()));
    s.color(palette::list_ground);
    s.locate(6 + i, 25);
    s.print_number(r);
  }

  s.color(palette::list_hint);
  s.locate(22, 10);
  s.print(std::string(16, ' ') + "<ENTER> ACCEPT");
  s.locate(23, 10);
  s.print(std::string(16, ' ') + "<ESC> BACK TO THE MENU");
  s.locate(24, 26);
  s.print("Use Arrow keys Up/Down, Page Up/Down");

  draw_box(s, {6, 32, 25, kListRows}, kSingleLines);

  b.record = b.file->read(b.selected());
  s.color(palette::list_bar);
  s.locate(6 + b.bar_row, 33);
  s.print(zeros_as_blanks(b.record.keyword()));

  s.color(palette::outer_frame);
  draw_box(s, {1, 1, Screen::kColumns - 2, Screen::kRows - 2}, kDoubleLines);

  s.color(palette::plain);
}

void draw_list(Console& console, Browser& b) {
  open_chosen_file(console, b);
  paint_list(console, b);
}

// The list paints only the digits of each record number. The arrows and
// pages change a number by at most one digit, whose trailing blank then
// covers the old one's last; a jump (from record 188 to 1, say) would leave
// "1 8", so before one the numbers' columns are blanked as the list's
// clearing left them.
void blank_record_numbers(Screen& s) {
  s.color(palette::list_ground);
  for (int i = 1; i <= kListRows; ++i) {
    s.locate(6 + i, 25);
    s.print(std::string(7, ' '));
  }
}

// The bar on a record the list can reach: where the record is on the page
// shown, the page stays; else the page that shows it from the top, or the
// last page when the file ends within it.
void place_bar(Browser& b, long record) {
  const long reachable = reachable_count(*b.file);
  if (record <= b.list_offset || record > b.list_offset + kListRows)
    b.list_offset = static_cast<int>(std::max(0L, std::min(record - 1, reachable - kListRows)));
  b.bar_row = static_cast<int>(record - b.list_offset);
}

void go_to_last_record(Console& console, Browser& b) {
  open_chosen_file(console, b);
  const long last = std::max(1L, reachable_count(*b.file));
  b.list_offset = static_cast<int>(std::max(0L, last - kListRows));
  b.bar_row = static_cast<int>(last - b.list_offset);
}

// One more character of the prefix: the bar to the first record whose
// keyword begins with it, or the short alert tone and nothing moves.
void type_ahead(Console& console, Browser& b, TypeAhead& typing, char c) {
  const std::string prefix = typing.prefix() + c;
  open_chosen_file(console, b);
  const long found = first_with_prefix(*b.file, sort_folded(prefix));
  if (!found) {
    alert_tone(console.sound, 1);
    return;
  }
  place_bar(b, found);
  blank_record_numbers(console.screen);
  draw_list(console, b);
  typing.show(console.screen, prefix);
}

// Under the list's frame, where nothing else is drawn: a find that went
// round past the end or the start says so there until the next key.
constexpr int kWrapRow = 21, kWrapColumn = 32, kWrapWidth = 27;

void say_wrapped(Screen& s, Direction direction) {
  std::string word = direction == Direction::forward ? "WRAPPED TO THE FIRST RECORD" : "WRAPPED TO THE LAST RECORD";
  word.resize(kWrapWidth, ' ');
  s.color(palette::list_note);
  s.locate(kWrapRow, kWrapColumn);
  s.print(word);
  s.color(palette::plain);
}

void unsay_wrapped(Screen& s) {
  s.color(palette::list_ground);
  s.locate(kWrapRow, kWrapColumn);
  s.print(std::string(kWrapWidth, ' '));
  s.color(palette::plain);
}

// Returns whether the find went round.
bool find_again(Console& console, Browser& b, Direction direction) {
  open_chosen_file(console, b);
  const FindResult found = find_holding(*b.file, sort_folded(b.find_text), b.selected(), direction);
  if (!found.record) {
    say_not_found(console);
    return false;
  }
  if (found.wrapped) alert_tone(console.sound, 1);
  place_bar(b, found.record);
  blank_record_numbers(console.screen);
  draw_list(console, b);
  b.found_record = found.record;
  if (found.wrapped) say_wrapped(console.screen, direction);
  return found.wrapped;
}

bool find(Console& console, Browser& b, Direction direction) {
  const auto text = ask_find_text(console, b.colours, b.find_text);
  if (!text) return false;
  b.find_text = *text;
  return find_again(console, b, direction);
}

// The list follows what other programs write to its file, looking each
// second (record_file's FileLook). A change is read from the file of the
// name the list opened, never from template.idx again, so another menu's
// choice of template meanwhile does not move this list. The bar stays on
// its record where that still exists, else on the nearest number.
class FileWatch {
 public:
  static constexpr std::chrono::seconds kEvery{1};
  explicit FileWatch(Console& console, const Browser& b) : seen_(look_at(console.files, b.file->name())) {}
  bool due() const { return std::chrono::steady_clock::now() - looked_ >= kEvery; }

  void look(Console& console, Browser& b) {
    looked_ = std::chrono::steady_clock::now();
    const std::string name = b.file->name();
    const FileLook now = look_at(console.files, name);
    if (now == seen_) return;
    seen_ = now;
    const long was = b.selected();
    const bool on_a_record = was <= b.file->count();
    const Record held = b.record;
    b.file.reset();
    b.file.emplace(console.files, name);
    std::optional<long> to;
    if (on_a_record)
      to = where_record_is_now(RecordReader(console.files, name, RecordReader::Absent::is_empty), was, held);
    if (!to) to = on_a_record ? std::clamp(was, 1L, std::max(1L, reachable_count(*b.file))) : was;
    place_bar(b, *to);
    blank_record_numbers(console.screen);
    paint_list(console, b);
  }

 private:
  FileLook seen_;
  std::chrono::steady_clock::time_point looked_ = std::chrono::steady_clock::now();
};

}  // namespace

ListChoice run_keyword_list(Console& console, Browser& b) {
  console.screen.clear();
  b.bar_row = std::clamp(b.bar_row_on_return, 1, kListRows);
  b.bar_row_on_return = 1;
  draw_list(console, b);
  FileWatch watch(console, b);
  TypeAhead typing;
  bool wrapped_said = false;
  // The record view marks what a find found only when opened on it at once.
  long found_before_key = 0;
  b.found_record = 0;

  // Nothing: the list stays and reads the next key.
  using Step = std::optional<ListChoice>;
  const auto drawn = [&] {
    draw_list(console, b);
    return Step{};
  };
  const auto jumped = [&] {
    blank_record_numbers(console.screen);
    return drawn();
  };
  const auto search = [&](Direction d) {
    wrapped_said = b.find_text.empty() ? find(console, b, d) : find_again(console, b, d);
    return Step{};
  };
  KeyTable<Step> keys = {
      {.keys = {Key::plain(key::enter)}, .does = "opens the record under the bar",
       .act = [&](Key) {
         b.marked_text = found_before_key == b.selected() ? b.find_text : "";
         return Step{ListChoice::open_record};
       }},
      {.keys = {Key::plain(key::esc)}, .does = "back to the menu", .act = [](Key) { return Step{ListChoice::leave}; }},
      {.keys = {}, .does = "the bar to the first keyword that begins so",
       .act = [&](Key k) { type_ahead(console, b, typing, static_cast<char>(k.first)); return Step{}; },
       .also = TypeAhead::takes, .called = "A to Z, 0 to 9"},
      {.keys = {Key::plain('/'), Key::plain(key::ctrl_f)}, .does = "finds a text in the records",
       .act = [&](Key) { wrapped_said = find(console, b, Direction::forward); return Step{}; }},
      {.keys = {Key::extended(scan::f3)}, .does = "finds the text again, further on", .act = [&](Key) { return search(Direction::forward); }},
      {.keys = {Key::extended(scan::shift_f3)}, .does = "finds the text again, further back",
       .act = [&](Key) { return search(Direction::backward); }},
      {.keys = {Key::extended(scan::up)}, .does = "the bar one record up", .act = [&](Key) { --b.bar_row; return drawn(); }},
      {.keys = {Key::extended(scan::down)}, .does = "the bar one record down", .act = [&](Key) { ++b.bar_row; return drawn(); }},
      {.keys = {Key::extended(scan::page_up)}, .does = "13 records back",
       .act = [&](Key) {
         b.list_offset = b.list_offset > kListRows ? b.list_offset - kListRows : 0;
         return drawn();
       }},
      {.keys = {Key::extended(scan::page_down)}, .does = "13 records on",
       .act = [&](Key) {
         b.list_offset += kListRows;
         return drawn();
       }},
      {.keys = {Key::extended(scan::home)}, .does = "the first record",
       .act = [&](Key) {
         b.list_offset = 0;
         b.bar_row = 1;
         return jumped();
       }},
      {.keys = {Key::extended(scan::end)}, .does = "the last record",
       .act = [&](Key) {
         go_to_last_record(console, b);
         return jumped();
       }},
  };
  add_help_row(console, keys, Step{});

  for (;;) {
    // A second without a key ends a prefix being typed, and is a look.
    const std::optional<Key> next = console.keys.wait_key_for(FileWatch::kEvery);
    if (!next || !TypeAhead::takes(*next)) typing.end(console.screen);
    if (!next || watch.due()) watch.look(console, b);
    if (!next) continue;
    if (std::exchange(wrapped_said, false)) unsay_wrapped(console.screen);
    found_before_key = std::exchange(b.found_record, 0);
    if (const auto* row = row_for(keys, *next))
      if (const Step choice = row->act(*next)) return *choice;
  }
}

}  // namespace rec
