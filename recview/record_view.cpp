#include "record_view.hpp"

#include <optional>
#include <string>

#include "record/catalogue.hpp"
#include "screen/key_help.hpp"
#include "storage/number_file.hpp"
#include "screen/palette.hpp"
#include "record_delete.hpp"
#include "record_edit.hpp"
#include "record/record_match.hpp"
#include "record_print.hpp"
#include "ports/sound.hpp"

namespace rec {
namespace {

void draw_labels(Console& console) {
  Screen& s = console.screen;
  const Template* t = find_template(read_template_number_whole(console.files));
  if (t) {
    s.color(palette::label);
    for (int k = 1; k <= kFieldCount; ++k) {
      s.locate(k + 1, 1);
      s.print(t->labels[static_cast<size_t>(k - 1)]);
    }
    return;
  }
  alert_tone(console.sound, 5);
  s.color(palette::label);
  const char* rows[] = {kBlankLabel, kBlankLabel, kWarningLine1, kWarningLine2, kBlankLabel};
  for (int i = 0; i < 5; ++i) {
    s.locate(3 + i, 1);
    s.print(rows[i]);
  }
}

// A record opened from a find has the slots that hold the text marked, in
// a colour the view has nowhere else and that a monochrome terminal shows
// bold without reverse, unlike the values and the labels.
bool marked(const Browser& b, int slot) {
  return !b.marked_text.empty() && slot_holds(b.record.slot(slot), sort_folded(b.marked_text));
}

void draw_record_view(Console& console, const Browser& b) {
  Screen& s = console.screen;
  s.color(palette::form_ground);
  s.clear();
  draw_labels(console);

  s.color(palette::form_ground);
  s.locate(1, 10);
  s.print("KEYWORD: ");
  if (marked(b, 0)) s.color(palette::found);
  s.print(zeros_as_blanks(b.record.keyword()));
  s.color(palette::form_ground);
  s.locate(1, 48);
  s.print("Record No.: ");
  s.print_number(b.selected());
  s.print("/");
  s.print_number(b.file->count());

  for (int k = 1; k <= kFieldCount; ++k) {
    s.color(marked(b, k) ? palette::found : palette::value);
    s.locate(k + 1, 41);
    s.print(zeros_as_blanks(b.record.field(k)));
  }

  s.color(palette::form_ground);
  s.locate(25, 10);
  s.print("<ESC> BACK");
  s.locate(25, 30);
  s.print("<P>RINT displayed record");
  s.locate(25, 64);
  s.print("<E> EDIT");
}

}  // namespace

ViewExit run_record_view(Console& console, Browser& b) {
  draw_record_view(console, b);
  // Nothing: the view stays and reads the next key.
  using Step = std::optional<ViewExit>;
  // An extended key other than Del matches no row here, so Down (80, the
  // code of "P") can never start printing.
  KeyTable<Step> keys = {
      {.keys = {Key::plain(key::esc)}, .does = "back to the list", .act = [](Key) { return Step{ViewExit::back_to_list}; }},
      {.keys = {Key::plain('e'), Key::plain('E')}, .does = "edits the record", .act = [&](Key) { return Step{run_record_edit(console, b)}; }},
      {.keys = {Key::plain('p'), Key::plain('P')}, .does = "prints the record", .act = [&](Key) { return Step{run_record_print(console, b)}; }},
      {.keys = {Key::extended(scan::del), Key::plain('d'), Key::plain('D')}, .does = "deletes the record once you say yes",
       .act = [&](Key) { return run_record_delete(console, b); }},
  };
  add_help_row(console, keys, Step{});
  for (;;) {
    const Key k = console.keys.wait_key();
    if (const auto* row = row_for(keys, k)) {
      if (const Step exit = row->act(k)) return *exit;
    } else {
      alert_tone(console.sound, 3);
    }
  }
}

}  // namespace rec
