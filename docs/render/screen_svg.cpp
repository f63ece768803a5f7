#include "screen_svg.hpp"

#include <array>
#include <cstdio>
#include <map>
#include <optional>

#include "record/cp437.hpp"

namespace rec::docs {
namespace {

constexpr int kCellWidth = 10, kCellHeight = 20;
constexpr int kBaseline = 15;  // from the top of a cell, for a 16-pixel font

// The PC text palette.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// The arms of a box character: 0 none, 1 single, 2 double.
struct Arms {
  int up, down, left, right;
};

// Code page 437 179 to 218 are the box characters.
constexpr std::array<Arms, 40> kBoxArms = {{
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0},
    {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},
    {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1},
    {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
}};

std::optional<Arms> box_arms(unsigned char ch) {
  if (ch < 179 || ch > 218) return std::nullopt;
  return kBoxArms[static_cast<size_t>(ch - 179)];
}

// Block characters (219 to 223) as the part of the cell they fill, in
// eighths of the width and height: left, top, right, bottom.
std::optional<std::array<int, 4>> block_part(unsigned char ch) {
  switch (ch) {
    case 219: return std::array<int, 4>{0, 0, 8, 8};
    case 220: return std::array<int, 4>{0, 4, 8, 8};
    case 221: return std::array<int, 4>{0, 0, 4, 8};
    case 222: return std::array<int, 4>{4, 0, 8, 8};
    case 223: return std::array<int, 4>{0, 0, 8, 4};
    default: return std::nullopt;
  }
}

// Shades (176 to 178) as an opacity of the foreground over the background.
std::optional<const char*> shade_opacity(unsigned char ch) {
  switch (ch) {
    case 176: return "0.25";
    case 177: return "0.5";
    case 178: return "0.75";
    default: return std::nullopt;
  }
}

bool is_blank(unsigned char ch) { return ch == ' ' || ch == 0 || ch == 255; }

bool drawn_as_shape(unsigned char ch) { return box_arms(ch) || block_part(ch) || shade_opacity(ch); }

std::string xml_text(unsigned char ch) {
  switch (ch) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return utf8(cp437_to_unicode(ch));
  }
}

// Tenths of a pixel, written without a locale.
std::string px(int tenths) {
  std::string out = std::to_string(tenths / 10);
  if (tenths % 10) {
    out += '.';
    out += std::to_string(tenths % 10);
  }
  return out;
}

// The line segments of one box character, in tenths of a pixel. A corner
// of two double arms is drawn as two nested corners; every other arm runs
// from the centre to the cell's edge, which joins straight lines and the
// single-line corners exactly.
void box_segments(const Arms& a, int x, int y, std::string& path) {
  const int cx = x + kCellWidth * 5, cy = y + kCellHeight * 5;  // the centre
  const int right = x + kCellWidth * 10, bottom = y + kCellHeight * 10;
  constexpr int g = 25;  // half the gap of a double line
  auto line = [&](int x1, int y1, int x2, int y2) {
    path += 'M';
    path += px(x1) + " " + px(y1) + "L" + px(x2) + " " + px(y2);
  };
  const bool corner = (a.up != 0) != (a.down != 0) && (a.left != 0) != (a.right != 0);
  if (corner && (a.up | a.down) == 2 && (a.left | a.right) == 2) {
    const int vy = a.down ? bottom : y;          // where the vertical arm ends
    const int hx = a.right ? right : x;          // where the horizontal arm ends
    const int sx = a.right ? 1 : -1, sy = a.down ? 1 : -1;
    for (int side : {-1, 1}) {
      const int lx = cx + side * sx * g, ly = cy + side * sy * g;
      path += 'M';
      path += px(lx) + " " + px(vy) + "L" + px(lx) + " " + px(ly) + "L" + px(hx) + " " + px(ly);
    }
    return;
  }
  auto vertical = [&](int style, int end) {
    if (style == 1) line(cx, cy, cx, end);
    if (style == 2) line(cx - g, cy, cx - g, end), line(cx + g, cy, cx + g, end);
  };
  auto horizontal = [&](int style, int end) {
    if (style == 1) line(cx, cy, end, cy);
    if (style == 2) line(cx, cy - g, end, cy - g), line(cx, cy + g, end, cy + g);
  };
  vertical(a.up, y);
  vertical(a.down, bottom);
  horizontal(a.left, x);
  horizontal(a.right, right);
}

}  // namespace

std::string screen_to_svg(const Screen& screen, const std::string& title) {
  const int width = Screen::kColumns * kCellWidth, height = Screen::kRows * kCellHeight;
  std::string svg;
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
         "\">\n";
  svg += "<title>" + title + "</title>\n";
  svg += "<style>text{font-family:'DejaVu Sans Mono','Liberation Mono',Consolas,Menlo,monospace;"
         "font-size:16px}path{fill:none;stroke-width:1.5}</style>\n";

  // Backgrounds, one rectangle per run of a colour along a row.
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kColumns;) {
      const int bg = screen.at(r, c).bg;
      int end = c;
      while (end <= Screen::kColumns && screen.at(r, end).bg == bg) ++end;
      svg += "<rect x=\"" + std::to_string((c - 1) * kCellWidth) + "\" y=\"" + std::to_string((r - 1) * kCellHeight) +
             "\" width=\"" + std::to_string((end - c) * kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) +
             "\" fill=\"" + kPalette[bg & 7] + "\"/>\n";
      c = end;
    }
  }

  // Blocks and shades, then the box lines gathered per colour.
  std::map<int, std::string> lines_by_colour;
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) {
      const Cell& cell = screen.at(r, c);
      const int x = (c - 1) * kCellWidth, y = (r - 1) * kCellHeight;
      if (const auto arms = box_arms(cell.ch)) {
        box_segments(*arms, x * 10, y * 10, lines_by_colour[cell.fg]);
      } else if (const auto part = block_part(cell.ch)) {
        const auto& p = *part;
        svg += "<rect x=\"" + px(x * 10 + p[0] * kCellWidth * 10 / 8) + "\" y=\"" + px(y * 10 + p[1] * kCellHeight * 10 / 8) +
               "\" width=\"" + px((p[2] - p[0]) * kCellWidth * 10 / 8) + "\" height=\"" +
               px((p[3] - p[1]) * kCellHeight * 10 / 8) + "\" fill=\"" + kPalette[cell.fg & 15] + "\"/>\n";
      } else if (const auto opacity = shade_opacity(cell.ch)) {
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) + "\" fill=\"" +
               kPalette[cell.fg & 15] + "\" fill-opacity=\"" + *opacity + "\"/>\n";
      }
    }
  }
  for (const auto& [fg, path] : lines_by_colour)
    svg += "<path stroke=\"" + std::string(kPalette[fg & 15]) + "\" d=\"" + path + "\"/>\n";

  // Text, one element per run of a colour along a row, each glyph placed
  // on its cell so that no font can shift the columns.
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kColumns;) {
      const Cell& first = screen.at(r, c);
      if (is_blank(first.ch) || drawn_as_shape(first.ch)) {
        ++c;
        continue;
      }
      // A run holds single blanks between words but ends at two: some
      // renderers fold runs of blanks whatever xml:space says, which would
      // move every glyph after them onto the wrong cell.
      int end = c;
      int last_glyph = c;
      while (end <= Screen::kColumns) {
        const Cell& cell = screen.at(r, end);
        if (drawn_as_shape(cell.ch)) break;
        if (!is_blank(cell.ch)) {
          if (cell.fg != first.fg) break;
          last_glyph = end;
        } else if (end > last_glyph + 1) {
          break;
        }
        ++end;
      }
      std::string xs, text;
      for (int k = c; k <= last_glyph; ++k) {
        if (!xs.empty()) xs += ' ';
        xs += std::to_string((k - 1) * kCellWidth);
        const unsigned char ch = screen.at(r, k).ch;
        text += is_blank(ch) ? " " : xml_text(ch);
      }
      svg += "<text x=\"" + xs + "\" y=\"" + std::to_string((r - 1) * kCellHeight + kBaseline) + "\" fill=\"" +
             kPalette[first.fg & 15] + "\">" + text + "</text>\n";
      c = last_glyph + 1;
    }
  }

  // The cursor, as the scan lines of its cell it covers.
  const Cursor& cursor = screen.cursor();
  if (cursor.visible) {
    const Cell& cell = screen.at(cursor.row, cursor.column);
    const int top = (cursor.row - 1) * kCellHeight * 10 + cursor.start * kCellHeight * 10 / 8;
    const int bottom = (cursor.row - 1) * kCellHeight * 10 + (cursor.stop + 1) * kCellHeight * 10 / 8;
    svg += "<rect x=\"" + std::to_string((cursor.column - 1) * kCellWidth) + "\" y=\"" + px(top) + "\" width=\"" +
           std::to_string(kCellWidth) + "\" height=\"" + px(bottom - top) + "\" fill=\"" + kPalette[cell.fg & 15] +
           "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace rec::docs
