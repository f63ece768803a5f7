#include "type_ahead.hpp"

#include <string>

#include "screen/box.hpp"
#include "screen/palette.hpp"

namespace rec {
namespace {

// Above the list's frame, as wide as it: rows 2 to 4 are otherwise blank.
constexpr int kTop = 2, kBottom = 4, kLeft = 32, kInner = 25;

}  // namespace

bool TypeAhead::takes(Key k) { return !k.is_extended() && is_printable(k.first) && k.first != '/'; }

void TypeAhead::show(Screen& s, const std::string& prefix) {
  if (!active()) under_ = s;
  prefix_ = prefix;
  s.color(palette::prefix_box);
  draw_box(s, {kTop, kLeft, kInner, 1}, kSingleLines, BoxFill::blanks);
  s.color(palette::list_bar);
  s.locate(kTop + 1, kLeft + 1);
  std::string shown = prefix_.substr(0, kInner);
  shown.resize(kInner, ' ');
  s.print(shown);
  s.color(palette::plain);  // as the list leaves it
}

void TypeAhead::end(Screen& s) {
  if (!active()) return;
  s.copy_area(under_, kTop, kLeft, kBottom, kLeft + kInner + 1);
  prefix_.clear();
}

}  // namespace rec
