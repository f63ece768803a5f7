// Any key stream on any field table the editor's contract allows: until the
// editor returns every text has exactly its field's length and the cursor
// stands inside the current field; each exit hands back what its rule says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/field_editor.hpp"
#include "fuzz_console.hpp"

using namespace rec;
using rec::fuzz::broken;

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The key codes the editor acts on, so that short inputs reach them often.
constexpr int kScanCodes[] = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 96, 97, 98, 99, 103, 117, 119, 19, 24, 59, 60, 15};

Key key_from(Input& in) {
  const uint8_t b = in.byte();
  if (b < 0x18) return Key::extended(kScanCodes[b % (sizeof kScanCodes / sizeof kScanCodes[0])]);
  if (b == 0x18) return Key::extended(in.byte());  // any scan code at all
  if (b == 0x19) return Key::plain(key::enter);
  if (b == 0x1A) return Key::plain(key::esc);
  return Key::plain(b == 0x1B ? in.byte() : b);  // any character, 0 aside
}

std::string finished(std::string text) {
  std::replace(text.begin(), text.end(), '\0', ' ');
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Until the editor returns: each text at its field's length, the cursor
// shown inside a field.
FUZZ_CHECK void check_waiting(const FieldTable& t, const Cursor& cur) {
  if (!cur.visible) broken("the editor waits with the cursor hidden");
  bool inside = false;
  for (int i = 1; i <= t.count; ++i) {
    const auto at = static_cast<size_t>(i);
    if (t.text[at].size() != static_cast<size_t>(t.length[at]))
      broken("field " + std::to_string(i) + " holds " + std::to_string(t.text[at].size()) + " characters, not " +
             std::to_string(t.length[at]));
    inside |= cur.row == t.row[at] && cur.column >= t.column[at] && cur.column < t.column[at] + t.length[at];
  }
  if (!inside) broken("the cursor is outside every field");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int count = 1 + in.byte() % 24;
  FieldTable t = FieldTable::with_count(count);
  for (int i = 1; i <= count; ++i) {
    const auto at = static_cast<size_t>(i);
    t.row[at] = 1 + in.byte() % 25;
    t.length[at] = 1 + in.byte() % 80;
    t.column[at] = 1 + in.byte() % (81 - t.length[at]);
    t.escape_lock[at] = in.byte() % 3;
    t.kind[at] = in.byte() % 6;
    const size_t n = in.byte() % 100;
    for (size_t j = 0; j < n; ++j) t.text[at].push_back(static_cast<char>(in.byte()));
  }
  fuzz::FuzzConsole fc;
  while (!in.empty() && fc.keys.keys.size() < 4096) {
    const Key k = key_from(in);
    if (k.first != 0 || k.second != 0) fc.keys.keys.push_back(k);
  }

  std::vector<std::string> last_seen;
  fc.keys.before_each = [&] {
    // After F1 the editor waits under its help box, where no field is edited
    // and the cursor is rightly hidden.
    if (fc.keys.last != Key::extended(scan::f1)) check_waiting(t, fc.screen.cursor());
    last_seen = t.text;
  };
  const EditorColours colours{1, 3, 14, 5};
  try {
    edit_fields(fc.console, colours, t);
  } catch (const InputEnded&) {
    return 0;  // the keys ran out before either exit
  }

  if (fc.keys.last == Key::plain(key::esc)) {
    // Esc: the texts exactly as they stood, field colours and cursor kept.
    if (t.text != last_seen) broken("Esc changed the texts");
    if (!fc.screen.cursor().visible) broken("Esc hid the cursor");
    if (fc.screen.fg() != colours.field_fg || fc.screen.bg() != colours.field_bg) broken("Esc left other colours");
  } else {
    // Enter acts by its code, so an extended key with scan code 13 is Enter too.
    const bool enter = fc.keys.last.code() == key::enter, f10 = fc.keys.last == Key::extended(scan::ctrl_f10);
    if (!enter && !f10) broken("the editor returned on another key");
    for (int i = 1; i <= count; ++i) {
      const auto at = static_cast<size_t>(i);
      if (t.text[at] != finished(last_seen[at])) broken("the finish did not blank code 0 and cut trailing blanks");
    }
    if (fc.screen.cursor().visible) broken("the finish left the cursor shown");
    if (fc.screen.fg() != colours.normal_fg || fc.screen.bg() != colours.normal_bg) broken("the finish left other colours");
  }
  fuzz::check_screen(fc.screen);
  return 0;
}
