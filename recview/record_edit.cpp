#include "record_edit.hpp"

#include <string>

#include "catalogue.hpp"
#include "end_of_file_notice.hpp"
#include "number_file.hpp"
#include "record_form.hpp"
#include "save_prompt.hpp"

namespace rec {
namespace {

constexpr int kKeywordColumn = 16;

void draw_edit_form(Screen& s, int record_number) {
  s.color(1, 2);
  s.locate(1, 1);
  s.print(std::string(78, ' '));
  s.locate(1, 50);
  s.print("Edit record No.: ");
  s.print_number(record_number);
  s.locate(1, 1);
  s.print("ENTER KEYWORD: ");
  s.locate(25, 1);
  s.print("                     END OF FILE. <Enter> to save, <Esc> to quit.               ");
}

void reopen_record_file(Console& console, Browser& b) {
  b.file->close();
  b.file.reset();
  const Template& t = template_or_none(template_of(read_template_number_whole(console.files)));
  b.file.emplace(console.files, record_file_name(t, Program::view));
}

}  // namespace

ViewExit run_record_edit(Console& console, Browser& b) {
  const int number = b.selected();
  if (number > b.file->count()) return end_of_file_notice(console);

  draw_edit_form(console.screen, number);
  FieldTable table = record_form_table(kKeywordColumn, b.record);
  edit_fields(console, b.colours, table);
  // Whichever way the editor ended, the texts go into the record as they came back.
  const Record edited = record_of(table);

  reopen_record_file(console, b);
  if (ask_to_save(console)) {
    b.file->write(number, edited);
    b.file->sync();  // on the disk before the menu takes over
  }
  b.file->close();
  return ViewExit::start_master;
}

}  // namespace rec
