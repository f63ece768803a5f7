#include "record_delete.hpp"

#include "record/catalogue.hpp"
#include "screen/lock_notice.hpp"
#include "end_of_file_notice.hpp"
#include "screen/message_box.hpp"
#include "storage/record_deletion.hpp"

namespace rec {

std::optional<ViewExit> run_record_delete(Console& console, Browser& b) {
  const int number = b.selected();
  if (number > b.file->count()) return end_of_file_notice(console);

  const Screen under = console.screen;
  const int answer = message_box(console, "    DELETE THIS RECORD ?", Buttons::yes_no, Preselect::last_button);
  console.screen = under;
  if (answer != answer::yes) return std::nullopt;

  // The file the record was shown from, whatever template.idx names by now.
  const Template& t = *b.chosen;
  b.file.reset();  // the record file is about to be replaced
  Deletion done = Deletion::done;
  {
    const DataLock lock = take_data_lock(console);
    done = delete_record(console.files, record_file_name(t, Program::view), t.counter_file, number, &b.record);
  }
  switch (done) {
    case Deletion::done:
      b.bar_row_on_return = b.bar_row;
      break;
    case Deletion::past_the_end:  // not for a record known by its bytes
    case Deletion::changed:
      message_box(console, "  THE RECORD WAS CHANGED: NOT DELETED", Buttons::ok);
      break;
  }
  return ViewExit::back_to_list;
}

}  // namespace rec
