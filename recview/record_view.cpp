#include "record_view.hpp"

#include <string>

#include "catalogue.hpp"
#include "number_file.hpp"
#include "record_delete.hpp"
#include "record_match.hpp"
#include "record_edit.hpp"
#include "record_print.hpp"
#include "sound.hpp"

namespace rec {
namespace {

void draw_labels(Console& console) {
  Screen& s = console.screen;
  const Template* t = find_template(read_template_number_whole(console.files));
  if (t) {
    s.color(0, 7);
    for (int k = 1; k <= kFieldCount; ++k) {
      s.locate(k + 1, 1);
      s.print(t->labels[static_cast<size_t>(k - 1)]);
    }
    return;
  }
  alert_tone(console.sound, 5);
  s.color(0, 7);
  const char* rows[] = {kBlankLabel, kBlankLabel, kWarningLine1, kWarningLine2, kBlankLabel};
  for (int i = 0; i < 5; ++i) {
    s.locate(3 + i, 1);
    s.print(rows[i]);
  }
}

// A record opened from a find has the slots that hold the text marked, in
// a colour the view has nowhere else and that a monochrome terminal shows
// bold without reverse, unlike the values and the labels.
constexpr int kMarkFg = 14, kMarkBg = 1;

bool marked(const Browser& b, int slot) {
  return !b.marked_text.empty() && slot_holds(b.record.slot(slot), sort_folded(b.marked_text));
}

void draw_record_view(Console& console, const Browser& b) {
  Screen& s = console.screen;
  s.color(1, 2);
  s.clear();
  draw_labels(console);

  s.color(1, 2);
  s.locate(1, 10);
  s.print("KEYWORD: ");
  if (marked(b, 0)) s.color(kMarkFg, kMarkBg);
  s.print(zeros_as_blanks(b.record.keyword()));
  s.color(1, 2);
  s.locate(1, 48);
  s.print("Record No.: ");
  s.print_number(b.selected());
  s.print("/");
  s.print_number(b.file->count());

  for (int k = 1; k <= kFieldCount; ++k) {
    if (marked(b, k)) s.color(kMarkFg, kMarkBg);
    else s.color(4, 7);
    s.locate(k + 1, 41);
    s.print(zeros_as_blanks(b.record.field(k)));
  }

  s.color(1, 2);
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
  for (;;) {
    // An extended key counts here as a single 0, so Down (80, the code of
    // "P") can never start printing; Del alone is told apart.
    const Key k = console.keys.wait_key();
    const int ch = k.first;
    if (k == Key::extended(scan::del) || ch == 'd' || ch == 'D') {
      if (const auto exit = run_record_delete(console, b)) return *exit;
      continue;
    }
    switch (ch) {
      case key::esc: return ViewExit::back_to_list;
      case 'e':
      case 'E': return run_record_edit(console, b);
      case 'p':
      case 'P': return run_record_print(console, b);
      default: alert_tone(console.sound, 3);
    }
  }
}

}  // namespace rec
