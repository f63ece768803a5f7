#pragma once
// A headless run of the entry program in its own data directory.
#include <optional>
#include <string>

#include "storage/counter_file.hpp"
#include "screen/error_trap.hpp"
#include "headless_console.hpp"
#include "ports/keyboard.hpp"
#include "recadd.hpp"
#include "record/record.hpp"

namespace rec::test {

struct RecaddRun {
  HeadlessConsole h;
  std::optional<Ending> ending;  // empty when the key script ran out first

  // Runs the program until it ends or waits for a key the script lacks.
  void run() { run_on(h.console); }
  void run_on(Console& console) {
    ending.reset();
    try {
      ending = run_recadd(console);
    } catch (const InputEnded&) {
    }
  }

  // Keys: leave the form as it stands (Ctrl+F10 finishes from any field).
  RecaddRun& finish_form() {
    h.press_extended(scan::ctrl_f10);
    return *this;
  }
  // Types the keyword, then the text of field 1 on the next row.
  RecaddRun& fill(const std::string& keyword, const std::string& field1 = "") {
    h.type(keyword);
    h.press(Key::plain(key::enter));
    h.type(field1);
    return finish_form();
  }
  RecaddRun& keys(std::string_view text) {
    h.type(text);
    return *this;
  }

  void setup(const std::string& template_idx, const std::string& record_file, const std::string& records,
             const std::string& counter_file, const std::string& counter) {
    h.write_file("template.idx", template_idx);
    h.write_file(record_file, records);
    h.write_file(counter_file, counter);
  }
  bool error_box_says(const std::string& message) const { return h.text(19, 19, 46) == message; }
};

inline const std::string kFileNotFound = "               FILE NOT FOUND                 ";
inline const std::string kErrorHasOccured = "             ERROR HAS OCCURED                ";
inline const std::string kDeviceError = "               DEVICE ERROR                   ";

// n records whose keywords read "Record 1", "Record 2", ...
// The records recadd's tests start from.
inline std::string entries(int n) { return numbered_records(n, "Record", {"field of {n}"}); }

inline std::string blank_record() { return std::string(kRecordSize, ' '); }

}  // namespace rec::test
