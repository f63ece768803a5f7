#include "record_edit.hpp"

#include <string>

#include "screen/lock_notice.hpp"
#include "end_of_file_notice.hpp"
#include "screen/message_box.hpp"
#include "screen/palette.hpp"
#include "screen/record_form.hpp"
#include "screen/save_prompt.hpp"
#include "storage/record_identity.hpp"

namespace rec {
namespace {

constexpr int kKeywordColumn = 16;
constexpr const char* kChangedElsewhere = "NOT SAVED: CHANGED BY ANOTHER PROGRAM";

void draw_edit_form(Screen& s, int record_number) {
  s.color(palette::form_ground);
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

// The save goes to the file the record was read from, whatever template.idx
// names by now, and only over the record as it was read: a file replaced
// since (a sort, an import) or a record changed since (a save from another
// program) is not written over.
bool save_where_read(Console& console, Browser& b, int number, const Record& edited) {
  const DataLock lock = take_data_lock(console);
  if (b.file->replaced() || b.file->read(number).bytes != b.record.bytes) return false;
  b.file->write(number, edited);
  b.file->sync();  // on the disk before the menu takes over
  // A synced record stays the same card through its edit.
  keep_record_identity(console.files, b.file->name(), b.record.bytes.data(), edited.bytes.data());
  return true;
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

  if (ask_to_save(console) && !save_where_read(console, b, number, edited))
    message_box(console, kChangedElsewhere, Buttons::ok_cancel);
  b.file->close();
  return ViewExit::start_master;
}

}  // namespace rec
