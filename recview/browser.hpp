#pragma once
// State shared by the browser's screens for the life of the process.
#include <optional>
#include <string>

#include "record/catalogue.hpp"
#include "screen/field_editor.hpp"
#include "record/record.hpp"
#include "storage/record_file.hpp"

namespace rec {

struct Browser {
  int list_offset = 0;  // records above the first list row
  int bar_row = 1;      // 1 to 13
  int selected() const { return list_offset + bar_row; }
  int bar_row_on_return = 1;  // where the next list restart puts the bar
  std::string find_text;      // the last text looked for, for F3 and Shift+F3
  long found_record = 0;      // the record a find put the bar on, until another key
  std::string marked_text;    // what the record view marks: the find's text when opened from one
  std::optional<RecordFile> file;  // reopened at every drawing of the list
  const Template* chosen = nullptr;  // whose record file that is, as template.idx named it then
  Record record;                   // the selected record, as the list read it last
  EditorColours colours;
};

}  // namespace rec
