#include "recsort.hpp"

#include "record/catalogue.hpp"
#include "screen/lock_notice.hpp"
#include "storage/number_file.hpp"
#include "record_sorter.hpp"
#include "sort_notice.hpp"

namespace rec {

Ending run_recsort(Console& console, CopyPace pace) {
  console.screen.clear();  // in the colours the program found
  return run_trapped(console, TrapStyle::sort, [&] {
    const float number = read_template_number_single(console.files);
    const Template& chosen = template_or_none(template_of(number));
    // Held from the first read of the records to the rename: no save or
    // import goes between the reading and the replacing.
    const DataLock lock = take_data_lock(console);
    RecordSorter sorter(console.files, record_file_name(chosen, Program::sort), pace);
    draw_sort_notice(console.screen);
    show_now(console);  // no key is read, so nothing else would show it before the work is done
    sorter.sort();
    return Ending::master();
  });
}

}  // namespace rec
