#include "find_prompt.hpp"

#include "screen/box.hpp"
#include "screen/message_box.hpp"
#include "screen/palette.hpp"

namespace rec {
namespace {

constexpr int kTop = 11, kLeft = 16, kInner = 48;
constexpr int kFieldColumn = kLeft + 8, kFieldLength = 40;

// The editor does not say how it ended; the last key it read does.
class LastKeyRead final : public Keyboard {
 public:
  explicit LastKeyRead(Keyboard& keys) : keys_(keys) {}
  std::optional<Key> poll() override {
    auto k = keys_.poll();
    if (k) last = *k;
    return k;
  }
  Key wait_key() override { return last = keys_.wait_key(); }
  Key last;

 private:
  Keyboard& keys_;
};

void draw_box(Screen& s) {
  s.color(palette::find_box);
  draw_box(s, {kTop, kLeft, kInner, 1}, kDoubleLines, BoxFill::blanks);
  s.locate(kTop + 1, kLeft + 2);
  s.print("FIND: ");
}

}  // namespace

std::optional<std::string> ask_find_text(Console& console, const EditorColours& colours) {
  const Screen under = console.screen;
  draw_box(console.screen);
  FieldTable table = FieldTable::with_count(1);
  table.row[1] = kTop + 1;
  table.column[1] = kFieldColumn;
  table.length[1] = kFieldLength;
  LastKeyRead keys(console.keys);
  Console watched = with_keyboard(console, keys);
  edit_fields(watched, colours, table);
  console.screen = under;
  if (keys.last == Key::plain(key::esc) || table.text[1].empty()) return std::nullopt;
  return table.text[1];
}

void say_not_found(Console& console) {
  const Screen under = console.screen;
  message_box(console, "     NO RECORD HOLDS THE TEXT", Buttons::ok);
  console.screen = under;
}

}  // namespace rec
