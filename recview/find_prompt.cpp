/*
 * Asks for a search text in a box over the current screen, and tells the user when a search
 * failed. With an earlier text to offer, ask_find_text reads the first key itself: Enter and Esc
 * end the prompt there, and other keys lead into the field editor. PromptKeys stands between
 * editor and keyboard, replaying that first key and remembering the last one, which tells Esc from
 * acceptance. The screen is copied before drawing and put back on each way out.
 */
#include "find_prompt.hpp"

#include <utility>

#include "screen/box.hpp"
#include "screen/message_box.hpp"
#include "screen/palette.hpp"

namespace rec {
namespace {

constexpr int kTop = 11, kLeft = 16, kInner = 48;
// "FIND: " starts at kLeft + 2 and takes six columns, so the field follows it directly.
constexpr int kFieldColumn = kLeft + 8, kFieldLength = 40;

// The editor does not say how it ended; the last key it read does. A key
// the prompt has read already goes to the editor first.
class PromptKeys final : public Keyboard {
 public:
  PromptKeys(Keyboard& keys, std::optional<Key> first) : keys_(keys), first_(first) {}
  std::optional<Key> poll() override { return seen(first_ ? taken() : keys_.poll()); }
  // The dereference holds because both branches yield a key: taken() is called only while first_
  // is set.
  Key wait_key() override { return *seen(first_ ? taken() : keys_.wait_key()); }
  std::optional<Key> wait_key_for(std::chrono::milliseconds limit) override {
    return seen(first_ ? taken() : keys_.wait_key_for(limit));
  }
  Key last;

 private:
  // Empties first_ as it hands the key over, so the editor gets it once and later reads go to the
  // keyboard.
  std::optional<Key> taken() { return std::exchange(first_, std::nullopt); }
  // A poll or timed wait that brings no key leaves last unchanged.
  std::optional<Key> seen(std::optional<Key> k) {
    if (k) last = *k;
    return k;
  }
  Keyboard& keys_;
  std::optional<Key> first_;
};

void draw_box(Screen& s) {
  s.color(palette::find_box);
  draw_box(s, {kTop, kLeft, kInner, 2}, kDoubleLines, BoxFill::blanks);
  s.locate(kTop + 1, kLeft + 2);
  s.print("FIND: ");
  s.color(palette::find_hint);
  s.locate(kTop + 2, kFieldColumn);
  s.print("<ENTER> FIND   <ESC> GIVE UP");
}

// The last text, marked as the message box marks its chosen button, until
// the first key says what becomes of it.
void offer(Screen& s, const EditorColours& colours, const std::string& last) {
  // The whole field is blanked first, so the part beyond a short text shows the field's colours.
  s.color(colours.field_fg, colours.field_bg);
  s.locate(kTop + 1, kFieldColumn);
  s.print(std::string(kFieldLength, ' '));
  s.color(palette::chosen_button);
  s.locate(kTop + 1, kFieldColumn);
  s.print(last.substr(0, kFieldLength));
  s.show_cursor(kTop + 1, kFieldColumn, 6, 7);
}

bool replaces(const Key& k) { return !k.is_extended() && (is_printable(k.first) || k.first == key::backspace); }

}  // namespace

std::optional<std::string> ask_find_text(Console& console, const EditorColours& colours, const std::string& last) {
  const Screen under = console.screen;
  draw_box(console.screen);
  FieldTable table = FieldTable::with_count(1);
  table.row[1] = kTop + 1;
  table.column[1] = kFieldColumn;
  table.length[1] = kFieldLength;
  std::optional<Key> first;
  if (!last.empty()) {
    offer(console.screen, colours, last);
    first = console.keys.wait_key();
    if (*first == Key::plain(key::enter) || *first == Key::plain(key::esc)) {
      console.screen = under;
      if (*first == Key::plain(key::esc)) return std::nullopt;
      return last;
    }
    // When the key replaces the text, the field stays empty and a typed character becomes its
    // first.
    if (!replaces(*first)) table.text[1] = last;
    // Backspace has done its work by leaving the field empty, so the editor does not get it.
    if (first->first == key::backspace) first.reset();
  }
  PromptKeys keys(console.keys, first);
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
