#include "keyword_list.hpp"

#include <string>

#include "catalogue.hpp"
#include "error.hpp"
#include "number_file.hpp"

namespace rec {
namespace {

constexpr int kListRows = 13;

void open_chosen_file(Console& console, Browser& b) {
  const int number = read_template_number_whole(console.files);
  const Template& t = template_or_none(template_of(number));
  b.file.reset();
  b.file.emplace(console.files, record_file_name(t, Program::view));
}

void draw_list(Console& console, Browser& b) {
  Screen& s = console.screen;
  open_chosen_file(console, b);

  if (b.bar_row > kListRows) {
    b.bar_row = kListRows;
    ++b.list_offset;
  }
  if (b.bar_row < 1) {
    b.bar_row = 1;
    if (--b.list_offset == -1) {
      b.list_offset = 0;
      console.sound.beep();
    }
  }
  if (b.list_offset + kListRows > kLargestRecordNumber)
    fail(code::overflow, "record number " + std::to_string(b.list_offset + kListRows) + " is beyond 32767");

  for (int i = 1; i <= kListRows; ++i) {
    const int r = b.list_offset + i;
    b.record = b.file->read(r);
    s.color(0, 6);
    s.locate(6 + i, 33);
    s.print(zeros_as_blanks(b.record.keyword()));
    s.color(1, 3);
    s.locate(6 + i, 25);
    s.print_number(r);
  }

  s.color(0, 3);
  s.locate(22, 10);
  s.print(std::string(16, ' ') + "<ENTER> ACCEPT");
  s.locate(23, 10);
  s.print(std::string(16, ' ') + "<ESC> BACK TO THE MENU");
  s.locate(24, 26);
  s.print("Use Arrow keys Up/Down, Page Up/Down");

  s.locate(6, 32);
  s.print(repeat(218, 1) + repeat(196, 25) + repeat(191, 1));
  for (int row = 7; row <= 19; ++row) {
    s.locate(row, 32);
    s.print(repeat(179, 1));
    s.locate(row, 58);
    s.print(repeat(179, 1));
  }
  s.locate(20, 32);
  s.print(repeat(192, 1) + repeat(196, 25) + repeat(217, 1));

  b.record = b.file->read(b.selected());
  s.color(4, 7);
  s.locate(6 + b.bar_row, 33);
  s.print(zeros_as_blanks(b.record.keyword()));

  s.color(4, 3);
  s.locate(1, 1);
  s.print(repeat(201, 1) + repeat(205, 78) + repeat(187, 1));
  for (int row = 2; row <= 24; ++row) {
    s.locate(row, 1);
    s.print(repeat(186, 1));
    s.locate(row, 80);
    s.print(repeat(186, 1));
  }
  s.locate(25, 1);
  s.print(repeat(200, 1) + repeat(205, 78) + repeat(188, 1));

  s.color(7, 0);
}

}  // namespace

ListChoice run_keyword_list(Console& console, Browser& b) {
  console.screen.clear();
  b.bar_row = 1;
  draw_list(console, b);
  for (;;) {
    const Key k = console.keys.wait_key();
    if (k == Key::plain(13)) return ListChoice::open_record;
    if (k == Key::plain(27)) return ListChoice::leave;
    if (!k.is_extended()) continue;
    switch (k.second) {
      case scan::up:
        --b.bar_row;
        break;
      case scan::down:
        ++b.bar_row;
        break;
      case scan::page_up:
        b.list_offset = b.list_offset > kListRows ? b.list_offset - kListRows : 0;
        break;
      case scan::page_down:
        b.list_offset += kListRows;
        break;
      default:
        continue;
    }
    draw_list(console, b);
  }
}

}  // namespace rec
