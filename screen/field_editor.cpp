/*
 * Edits fixed-length text fields on the screen through a table of keys. run() pads the texts and
 * draws them, then passes one key at a time to its row in the table; the row's action changes the
 * text, the cursor or the current field and returns whether editing goes on. The actions share the
 * current field, the cursor column, the insert mode and one held copy. They rely on texts of
 * exactly the field's length, which finish() trims again at the end.
 */
#include "screen/field_editor.hpp"

#include <algorithm>

#include "screen/key_help.hpp"

namespace rec {

// The extra entry is the unused 0: with_count(3) makes four entries, used from 1 to 3. Positions
// and lengths start at 0, so the caller must fill them in before editing.
FieldTable FieldTable::with_count(int n) {
  FieldTable t;
  const size_t size = static_cast<size_t>(n + 1);
  t.row.assign(size, 0);
  t.column.assign(size, 0);
  t.escape_lock.assign(size, 0);
  t.length.assign(size, 0);
  t.kind.assign(size, 0);
  t.text.assign(size, std::string());
  t.count = n;
  return t;
}

namespace {

// Judges a single character without regard to its place in the field: kind 2 takes a '-' in the
// middle as well as in front.
bool takes(int kind, int ch) {
  const bool digit_or_blank = (ch >= '0' && ch <= '9') || ch == ' ';
  switch (kind) {
    case 1: return digit_or_blank;
    case 2: return digit_or_blank || ch == '-' || ch == '.';
    case 3: return digit_or_blank || ch == '(' || ch == ')' || ch == '-' || ch == '.' || ch == '/';
    default: return true;  // 0, and any value without a rule of its own
  }
}

// Pads or cuts at the right: for length 4, "AB" becomes "AB" and two blanks, and "ABCDEF" becomes
// "ABCD".
std::string fitted(std::string text, int length) {
  text.resize(static_cast<size_t>(length), ' ');
  return text;
}

bool all_blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Holds two rules between keys: a text is as long as its field, and the cursor stays within the
// current field. The key actions capture this object and the help row refers to keys_, so an
// Editor must not be copied or moved once built.
class Editor {
 public:
  Editor(Console& console, const EditorColours& colours, FieldTable& t)
      : s_(console.screen), console_(console), colours_(colours), t_(t), keys_(table()) {
    // The value true is what F1's row returns, so closing the help box keeps the editor running.
    add_help_row(console_, keys_, true);
  }

  void run() {
    s_.hide_cursor();
    for (int i = 1; i <= t_.count; ++i) {
      // Comes before the first key because the actions index and cut the text by cursor position,
      // which a shorter text would not bear.
      text(i) = fitted(text(i), length(i));
      redraw(i);
    }
    go_to_field(1);
    for (;;) {
      // Repeated before each key, since the last one may have moved the cursor, switched the
      // insert mode or printed something.
      show_cursor();
      if (!act(console_.keys.wait_key())) return;
    }
  }

 private:
  // One key; false once the editor has returned.
  bool act(Key k) {
    if (const auto* row = row_for(keys_, k)) return row->act(k);
    return true;  // a key the editor has no use for does nothing
  }

  // The code of a key is what counts from Enter on: a control character and
  // the extended key of the same number act alike.
  static KeyRow<bool> by_code(std::vector<Key> keys, std::string_view does, std::function<bool(Key)> act) {
    return {.keys = std::move(keys), .does = does, .act = std::move(act), .match = KeyMatch::code};
  }
  static bool typed(Key k) { return !k.is_extended() && is_printable(k.first); }
  static bool foreign(Key k) { return k == Key::plain(kForeignCharacter); }

  // An action returns true to go on and false to leave. moving() wraps a step that has no result,
  // and to_field() works out its target when the key comes, not when the table is built.
  KeyTable<bool> table() {
    const auto moving = [](auto move) {
      return [move](Key) {
        move();
        return true;
      };
    };
    const auto to_field = [this, moving](auto which) { return moving([this, which] { go_to_field(which()); }); };
    return {
        {.keys = {}, .does = "types the character", .act = [this](Key k) { return type_key(k); }, .also = typed,
         .called = "a character"},
        {.keys = {Key::plain(key::esc)}, .does = "leaves the editor, the texts as they stand",
         .act =
             [this](Key) {
               // The lock belongs to the field the cursor is in: with 1 there, Esc just beeps,
               // while from a field without it Esc leaves.
               if (t_.escape_lock[at(current_)] != 1) return false;  // the texts stay exactly as they stand
               console_.sound.beep();
               return true;
             }},
        {.keys = {Key::plain(key::backspace)}, .does = "deletes the character before the cursor",
         .act =
             [this](Key) {
               if (position() == 1) return true;
               // The cursor steps back first, so that delete_at_cursor removes the character that
               // stood before it.
               --cursor_;
               show_cursor();
               delete_at_cursor();
               return true;
             }},
        {.keys = {}, .does = {}, .act = [this](Key) { return refuse(); }, .also = foreign},
        by_code({Key::extended(scan::right), Key::plain(key::ctrl_d)}, "one character right", moving([this] { right(); })),
        // Ctrl+S's code is also Alt+R's scan code.
        by_code({Key::extended(scan::left), Key::plain(key::ctrl_s)}, "one character left",
                moving([this] { if (position() > 1) --cursor_; })),
        by_code({Key::extended(scan::up), Key::plain(key::ctrl_e)}, "the field above",
                to_field([this] { return std::max(current_ - 1, 1); })),
        // Ctrl+X's code is also Alt+O's scan code.
        by_code({Key::extended(scan::down), Key::plain(key::ctrl_x)}, "the field below",
                to_field([this] { return std::min(current_ + 1, t_.count); })),
        by_code({Key::plain(key::enter)}, "the next field; on the last one, done",
                [this](Key) {
                  if (current_ == t_.count) return finish();
                  go_to_field(current_ + 1);
                  return true;
                }),
        by_code({Key::extended(scan::page_up)}, "the first field", to_field([] { return 1; })),
        by_code({Key::extended(scan::page_down)}, "the last field", to_field([this] { return t_.count; })),
        by_code({Key::extended(scan::home)}, "the text's first character", moving([this] {
                  const std::string& txt = text(current_);
                  // Two leading blanks give index 2, so position 3. A blank text has no such index
                  // and takes position 1.
                  put_cursor_at(all_blank(txt) ? 1 : static_cast<int>(txt.find_first_not_of(' ')) + 1);
                })),
        by_code({Key::extended(scan::end)}, "just behind the text", moving([this] {
                  const std::string& txt = text(current_);
                  const int len = length(current_);
                  // "AB" in a field of 4 gives index 1, so position 3; a full "ABCD" would give 5
                  // and is held to 4. A blank text goes to the last place.
                  put_cursor_at(all_blank(txt) ? len : std::min(static_cast<int>(txt.find_last_not_of(' ')) + 2, len));
                })),
        by_code({Key::extended(scan::ctrl_home)}, "the field's first place", moving([this] { put_cursor_at(1); })),
        by_code({Key::extended(scan::ctrl_end)}, "the field's last place", moving([this] { put_cursor_at(length(current_)); })),
        by_code({Key::extended(scan::insert)}, "inserting or overwriting", moving([this] { insert_ = !insert_; })),
        by_code({Key::extended(scan::del)}, "deletes the character at the cursor", moving([this] { delete_at_cursor(); })),
        by_code({Key::extended(scan::ctrl_f3)}, "blanks the field", moving([this] {
                  text(current_) = std::string(static_cast<size_t>(length(current_)), ' ');
                  redraw(current_);
                  put_cursor_at(1);
                })),
        by_code({Key::extended(scan::ctrl_f4)}, "copies the field", moving([this] { hold_ = text(current_); })),
        by_code({Key::extended(scan::ctrl_f5)}, "puts the copy in the field", moving([this] {
                  // The copy may come from a field of another length, hence the fitting. With
                  // nothing copied yet, the field becomes blank.
                  text(current_) = fitted(hold_, length(current_));
                  redraw(current_);
                })),
        by_code({Key::extended(scan::ctrl_f6)}, "centres the field, then the field below", moving([this] {
                  centre(current_);
                  go_to_field(std::min(current_ + 1, t_.count));
                })),
        by_code({Key::extended(scan::ctrl_f10)}, "done, from any field", [this](Key) { return finish(); }),
    };
  }

  bool type_key(Key k) {
    if (!takes(t_.kind[at(current_)], k.first)) return refuse();
    type(static_cast<char>(k.first));
    right();
    return true;
  }

  bool refuse() {
    console_.sound.beep();
    return true;
  }

  void right() {
    // At the last place the cursor stays, so further typing keeps replacing the last character.
    if (position() < length(current_)) ++cursor_;
  }

  void delete_at_cursor() {
    const int p = position();
    std::string& txt = text(current_);
    // Position 2 of "ABCD" leaves "ACD" and a blank; the added blank keeps the length.
    txt = txt.substr(0, static_cast<size_t>(p - 1)) + txt.substr(static_cast<size_t>(p)) + ' ';
    redraw(current_);
  }

  void type(char c) {
    const size_t p = static_cast<size_t>(position());
    std::string& txt = text(current_);
    if (insert_) {
      // Inserting x at position 2 of "ABCD" gives "AxBCD", then "AxBC": the last character drops
      // out, even when it is not a blank.
      txt.insert(p - 1, 1, c);
      txt.pop_back();
      redraw(current_);
    } else {
      // Overwriting changes one cell, so that cell alone is printed instead of the whole field.
      txt[p - 1] = c;
      field_colours();
      s_.locate(row(current_), cursor_);
      s_.print(std::string_view(&c, 1));
    }
  }

  void centre(int i) {
    std::string& txt = text(i);
    const size_t first = txt.find_first_not_of(' ');
    const std::string u = first == std::string::npos ? std::string() : txt.substr(first, txt.find_last_not_of(' ') - first + 1);
    const size_t len = static_cast<size_t>(length(i));
    // "AB" in a field of 5 gets one blank before it and two behind. The trimmed text cannot exceed
    // the field's length, so the unsigned subtraction does not wrap.
    txt = fitted(std::string((len - u.size()) / 2, ' ') + u, length(i));
    redraw(i);
  }

  bool finish() {
    for (int i = 1; i <= t_.count; ++i) {
      std::string& txt = text(i);
      // Must come before the trimming, or code-0 characters at the end would stop it and stay in
      // the text.
      std::replace(txt.begin(), txt.end(), '\0', ' ');
      txt.erase(txt.find_last_not_of(' ') + 1);  // npos + 1 is 0: an all-blank text becomes empty
    }
    s_.hide_cursor();
    s_.color(colours_.normal_fg, colours_.normal_bg);
    return false;
  }

  void redraw(int i) {
    field_colours();
    s_.locate(row(i), column(i));
    // The text fills the whole field, so printing it also covers what stood there before.
    s_.print(text(i));
  }

  void show_cursor() {
    field_colours();
    // The shape tells the user which mode is on.
    if (insert_) s_.show_cursor(row(current_), cursor_, 4, 7);
    else s_.show_cursor(row(current_), cursor_, 6, 7);
  }

  void go_to_field(int i) {
    current_ = i;
    put_cursor_at(1);
  }
  // Positions count from 1: in a field at column 41, position 3 is column 43, and position()
  // reverses this.
  void put_cursor_at(int p) { cursor_ = column(current_) + p - 1; }
  int position() const { return cursor_ - column(current_) + 1; }
  void field_colours() { s_.color(colours_.field_fg, colours_.field_bg); }

  static size_t at(int i) { return static_cast<size_t>(i); }
  int row(int i) const { return t_.row[at(i)]; }
  int column(int i) const { return t_.column[at(i)]; }
  int length(int i) const { return t_.length[at(i)]; }
  std::string& text(int i) { return t_.text[at(i)]; }

  Screen& s_;
  Console& console_;
  const EditorColours& colours_;
  FieldTable& t_;
  int current_ = 1;
  int cursor_ = 1;  // an absolute screen column inside the current field
  bool insert_ = false;
  // Lasts for one call of edit_fields, so a copy cannot be carried into the next edit.
  std::string hold_;
  KeyTable<bool> keys_;
};

}  // namespace

void edit_fields(Console& console, const EditorColours& colours, FieldTable& table) { Editor(console, colours, table).run(); }

}  // namespace rec
