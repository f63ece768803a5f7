// A record file of any bytes and any length through the keyword list and
// the record view (and on to editing and printing, as the keys lead): no
// crash, every key shown as the file holds it, the file unchanged unless a
// save was answered, and the menu started at the end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/data_lock.hpp"
#include "fuzz_console.hpp"
#include "record/record.hpp"
#include "recview.hpp"

using namespace rec;
using rec::fuzz::broken;

namespace {

// The keys of the list and the view, and a few others.
Key key_from(uint8_t b) {
  switch (b % 16) {
    case 0: return Key::extended(scan::up);
    case 1: return Key::extended(scan::down);
    case 2: return Key::extended(scan::page_up);
    case 3: return Key::extended(scan::page_down);
    case 4: return Key::plain(key::enter);
    case 5: return Key::plain(key::esc);
    case 6: return Key::plain('P');
    case 7: return Key::plain('e');
    case 8: return Key::plain('n');
    case 9: return Key::plain('y');
    case 10: return Key::extended(scan::ctrl_f10);
    case 11: return Key::plain(6);  // OK in the printer box? a plain key all the same
    default: return Key::plain(32 + b / 2);
  }
}

// The first list shows records 1 to 13 as the file holds them.
FUZZ_CHECK void check_first_list(const Screen& screen, const std::string& records) {
  for (int i = 1; i <= 13; ++i) {
    std::string keyword(kKeywordWidth, '\0');
    const size_t at = static_cast<size_t>(i - 1) * kRecordSize;
    for (size_t j = 0; j < keyword.size() && at + j < records.size(); ++j) keyword[j] = records[at + j];
    if (zeros_as_blanks(screen.text(6 + i, 33, kKeywordWidth)) != zeros_as_blanks(keyword))
      broken("list row " + std::to_string(i) + " does not show its keyword");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: the template number's text; second: how many keys follow.
  const char* numbers[] = {"2", "13", "0", "14", "2.5", "-1", "x", "40000", " 7 \r\n", ""};
  const std::string index = numbers[data[0] % 10];
  const size_t key_count = std::min<size_t>(data[1] % 64, size - 2);
  const std::string records(reinterpret_cast<const char*>(data + 2 + key_count), size - 2 - key_count);

  fuzz::FuzzConsole fc;
  fc.files.files["template.idx"] = index;
  // Every template's file holds the same bytes, so any number finds them.
  for (const char* name : {"qkbook.dat", "qknone.dat", "qkvend.dat"}) fc.files.files[name] = records;
  for (size_t i = 0; i < key_count; ++i) fc.keys.keys.push_back(key_from(data[2 + i]));

  bool first_wait = true;
  bool saved = false;
  fc.keys.before_each = [&] {
    if (fc.keys.last == Key::plain('y') || fc.keys.last == Key::plain('Y')) saved = true;
    if (!first_wait || index.empty()) return;
    first_wait = false;
    check_first_list(fc.screen, records);
  };
  try {
    const Ending e = run_recview(fc.console);
    if (!e.start_master || fc.handover.master_starts != 1) broken("the program ended without starting the menu");
  } catch (const InputEnded&) {
  }
  // A "y" that answered the save prompt is the last key read: no wait follows it.
  if (fc.keys.last == Key::plain('y') || fc.keys.last == Key::plain('Y')) saved = true;
  fuzz::check_screen(fc.screen);
  if (!saved)
    for (const char* name : {"qkbook.dat", "qknone.dat", "qkvend.dat"})
      if (fc.files.files[name] != records) broken(std::string(name) + " changed without a save");
  fc.files.files.erase(kDataLockName);  // made by a save, and kept
  if (fc.files.files.size() != 4) broken("a file appeared");
  return 0;
}
