#include "record_edit.hpp"

#include <optional>
#include <string>

#include "end_of_file_notice.hpp"
#include "record/catalogue.hpp"
#include "screen/lock_notice.hpp"
#include "screen/message_box.hpp"
#include "screen/palette.hpp"
#include "screen/record_append.hpp"
#include "screen/record_form.hpp"
#include "screen/save_prompt.hpp"
#include "storage/record_identity.hpp"
#include "storage/record_place.hpp"

namespace rec {
namespace {

constexpr int kKeywordColumn = 16;
constexpr const char* kChangedElsewhere = "CHANGED BY ANOTHER PROGRAM MEANWHILE:\nSAVE THE EDIT AS A NEW RECORD ?";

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
// names by now, over that record where it stands now: another program may
// have added, deleted or sorted records meanwhile, or put another file in
// the old one's place. False when no record can be told to be this one.
bool save_where_read(Console& console, const Browser& b, const Record& edited) {
  const DataLock lock = take_data_lock(console);
  const std::string& name = b.file->name();
  const std::optional<long> at =
      where_record_is_now(RecordReader(console.files, name, RecordReader::Absent::is_empty), b.selected(), b.record);
  if (!at) return false;
  RecordFile now(console.files, name);
  now.write(*at, edited);
  now.sync();  // on the disk before the menu takes over
  now.close();
  // A synced record stays the same card through its edit.
  keep_record_identity(console.files, name, b.record.bytes.data(), edited.bytes.data());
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

  // What was typed is the user's: when its record is gone, it is kept as a
  // new one unless the user says otherwise.
  if (ask_to_save(console) && !save_where_read(console, b, edited) &&
      message_box(console, kChangedElsewhere, Buttons::yes_no) == answer::yes)
    save_new_record(console, b.file->name(), b.chosen->counter_file, edited);
  b.file->close();
  return ViewExit::start_master;
}

}  // namespace rec
