/*
 * Draws the empty entry form and makes a record of what the user types. draw_form_start looks up
 * the template by its stored number, draws its labels or a warning, and hands back the file names
 * to work on. fill_in_record then runs the field editor over blank fields and reads the record out
 * of the same table.
 */
#include "entry_form.hpp"

#include "record/catalogue.hpp"
#include "storage/number_file.hpp"
#include "screen/palette.hpp"
#include "screen/record_form.hpp"
#include "ports/sound.hpp"

namespace rec {
namespace {

constexpr const char* kKeywordPrompt = " ENTER KEYWORD:";
constexpr const char* kEndOfFile = "             END OF FILE.               ";
// The prompt's 15 characters start at column 41 and end at 55, so the entry begins at 56.
constexpr int kKeywordColumn = 56;

void draw_prompts(Screen& s) {
  s.locate(1, 41);
  s.print_line(kKeywordPrompt);
  // Printed without a line end: row 25 ends the screen and must not scroll.
  s.locate(25, 41);
  s.print(kEndOfFile);
}

void draw_label(Screen& s, int row, const char* label) {
  s.locate(row, 1);
  s.print(label);
}

}  // namespace

FormFiles draw_form_start(Console& console) {
  Screen& s = console.screen;
  s.color(palette::label);
  s.clear();
  s.color(palette::form_ground);
  const std::optional<int> number = template_of(read_template_number_single(console.files));
  const Template* t = find_template(number);
  if (t) {
    draw_prompts(s);
    s.color(palette::label);
    draw_label(s, 1, kBlankLabel);
    // Label 1 lands on row 2 and label 23 on row 24, between the two blank rows.
    for (int k = 1; k <= 23; ++k) draw_label(s, k + 1, t->labels[static_cast<size_t>(k - 1)]);
    draw_label(s, 25, kBlankLabel);
  } else {
    alert_tone(console.sound, 5);
    draw_prompts(s);
    s.color(palette::label);
    draw_label(s, 3, kBlankLabel);
    draw_label(s, 4, kBlankLabel);
    draw_label(s, 5, kWarningLine1);
    draw_label(s, 6, kWarningLine2);
    draw_label(s, 7, kBlankLabel);
  }
  // Where t is null this still yields file names, those of the catalogue's last template.
  const Template& files_of = template_or_none(number);
  return FormFiles{record_file_name(files_of, Program::add), files_of.counter_file};
}

Record fill_in_record(Console& console, const EditorColours& colours) {
  FieldTable table = record_form_table(kKeywordColumn, Record::blank());
  edit_fields(console, colours, table);
  // No test on the keyword: an empty one is stored as blanks, a repeated
  // one is accepted again.
  return record_of(table);
}

}  // namespace rec
