#include "recadd.hpp"

#include "storage/counter_check.hpp"
#include "storage/counter_file.hpp"
#include "entry_form.hpp"
#include "storage/file_names.hpp"
#include "screen/message_box.hpp"
#include "screen/palette.hpp"
#include "screen/record_append.hpp"
#include "storage/record_file.hpp"
#include "screen/save_prompt.hpp"

namespace rec {

Ending run_recadd(Console& console) {
  const EditorColours colours{0, 7, 0, 7};
  console.screen.clear();
  return run_trapped(console, TrapStyle::standard, [&]() -> Ending {
    for (;;) {
      const FormFiles names = draw_form_start(console);
      RecordFile records(console.files, names.record_file);
      const float counter = read_counter(console.files, names.counter_file);
      const long count = records.count();
      const CounterCheck check = check_counter(counter, count);
      if (check.beyond_end) {
        // The counter names records that are gone (the record file was
        // shortened, deleted or replaced): adding one now would leave a
        // gap or a counter that lies, so nothing is added and the menu is
        // not started; the reason goes to standard error.
        console.screen.color(palette::label);
        console.screen.clear();
        const std::string message = beyond_end_message(resolve_name(console.files, names.counter_file), counter,
                                                       count, records.name());
        records.close();
        return Ending::quit(1, message);
      }

      refuse_a_full_file(records);
      const Record record = fill_in_record(console, colours);
      if (!ask_to_save(console)) {
        records.close();
        return Ending::master();
      }
      records.close();
      save_new_record(console, names.record_file, names.counter_file, record);
      if (message_box(console, "    NEXT RECORD ?", Buttons::yes_no) != answer::yes) return Ending::master();
    }
  });
}

}  // namespace rec
