#include "screen/field_editor.hpp"

#include <algorithm>

namespace rec {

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

bool takes(int kind, int ch) {
  const bool digit_or_blank = (ch >= '0' && ch <= '9') || ch == ' ';
  switch (kind) {
    case 1: return digit_or_blank;
    case 2: return digit_or_blank || ch == '-' || ch == '.';
    case 3: return digit_or_blank || ch == '(' || ch == ')' || ch == '-' || ch == '.' || ch == '/';
    default: return true;  // 0, and any value without a rule of its own
  }
}

std::string fitted(std::string text, int length) {
  text.resize(static_cast<size_t>(length), ' ');
  return text;
}

bool all_blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

class Editor {
 public:
  Editor(Console& console, const EditorColours& colours, FieldTable& t) : s_(console.screen), console_(console), colours_(colours), t_(t) {}

  void run() {
    s_.hide_cursor();
    for (int i = 1; i <= t_.count; ++i) {
      text(i) = fitted(text(i), length(i));
      redraw(i);
    }
    go_to_field(1);
    for (;;) {
      show_cursor();
      if (!act(console_.keys.wait_key())) return;
    }
  }

 private:
  // One key; false once the editor has returned.
  bool act(Key k) {
    int code = k.first;
    if (code == key::esc) {
      if (t_.escape_lock[at(current_)] != 1) return false;  // the texts stay exactly as they stand
      console_.sound.beep();
      return true;
    }
    if (is_printable(code)) {
      if (!takes(t_.kind[at(current_)], code)) {
        console_.sound.beep();
        return true;
      }
      type(static_cast<char>(code));
      code = scan::right;
    } else if (code == key::backspace) {
      if (position() == 1) return true;
      --cursor_;
      show_cursor();
      code = scan::del;
    } else if (code == 0) {
      code = k.second;
    } else if (code == kForeignCharacter) {
      console_.sound.beep();
      return true;
    }
    return apply(code);
  }

  bool apply(int code) {
    const int p = position(), len = length(current_);
    std::string& txt = text(current_);
    switch (code) {
      case key::ctrl_d:
      case scan::right:
        if (p < len) ++cursor_;
        break;
      case key::ctrl_s:  // also Alt+R's scan code
      case scan::left:
        if (p > 1) --cursor_;
        break;
      case key::ctrl_e:
      case scan::up:
        go_to_field(std::max(current_ - 1, 1));
        break;
      case key::ctrl_x:  // also Alt+O's scan code
      case scan::down:
        go_to_field(std::min(current_ + 1, t_.count));
        break;
      case key::enter:
        if (current_ == t_.count) return finish();
        go_to_field(current_ + 1);
        break;
      case scan::page_up:
        go_to_field(1);
        break;
      case scan::page_down:
        go_to_field(t_.count);
        break;
      case scan::home:
        put_cursor_at(all_blank(txt) ? 1 : static_cast<int>(txt.find_first_not_of(' ')) + 1);
        break;
      case scan::end:
        put_cursor_at(all_blank(txt) ? len : std::min(static_cast<int>(txt.find_last_not_of(' ')) + 2, len));
        break;
      case scan::insert:
        insert_ = !insert_;
        break;
      case scan::del:
        txt = txt.substr(0, static_cast<size_t>(p - 1)) + txt.substr(static_cast<size_t>(p)) + ' ';
        redraw(current_);
        break;
      case scan::ctrl_f3:
        txt = std::string(static_cast<size_t>(len), ' ');
        redraw(current_);
        put_cursor_at(1);
        break;
      case scan::ctrl_f4:
        hold_ = txt;
        break;
      case scan::ctrl_f5:
        txt = fitted(hold_, len);
        redraw(current_);
        break;
      case scan::ctrl_f6:
        centre(current_);
        go_to_field(std::min(current_ + 1, t_.count));
        break;
      case scan::ctrl_f10:
        return finish();
      case scan::ctrl_end:
        put_cursor_at(len);
        break;
      case scan::ctrl_home:
        put_cursor_at(1);
        break;
      default:
        break;
    }
    return true;
  }

  void type(char c) {
    const size_t p = static_cast<size_t>(position());
    std::string& txt = text(current_);
    if (insert_) {
      txt.insert(p - 1, 1, c);
      txt.pop_back();
      redraw(current_);
    } else {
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
    txt = fitted(std::string((len - u.size()) / 2, ' ') + u, length(i));
    redraw(i);
  }

  bool finish() {
    for (int i = 1; i <= t_.count; ++i) {
      std::string& txt = text(i);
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
    s_.print(text(i));
  }

  void show_cursor() {
    field_colours();
    if (insert_) s_.show_cursor(row(current_), cursor_, 4, 7);
    else s_.show_cursor(row(current_), cursor_, 6, 7);
  }

  void go_to_field(int i) {
    current_ = i;
    put_cursor_at(1);
  }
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
  std::string hold_;
};

}  // namespace

void edit_fields(Console& console, const EditorColours& colours, FieldTable& table) { Editor(console, colours, table).run(); }

}  // namespace rec
