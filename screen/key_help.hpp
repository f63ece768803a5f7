#pragma once
// F1's box: a screen's keys and what they do, listed from the very table the
// screen acts on.
#include <string>
#include <vector>

#include "screen/console.hpp"
#include "screen/key_table.hpp"

namespace rec {

struct KeyHelpLine {
  std::string keys;
  std::string does;
};

// The box over the screen until any key, which does nothing else; then the
// screen as it was, cell for cell, cursor and colours included.
void show_key_help(Console& console, const std::vector<KeyHelpLine>& lines);

template <class Result>
std::vector<KeyHelpLine> help_lines(const KeyTable<Result>& table) {
  std::vector<KeyHelpLine> out;
  for (const auto& row : table)
    if (!row.does.empty())
      out.push_back({row.called.empty() ? keys_named(row.keys) : std::string(row.called), std::string(row.does)});
  return out;
}

// Puts F1 last into the table. The row lists the table when F1 comes, so the
// table must stay where it is from here on.
template <class Result>
void add_help_row(Console& console, KeyTable<Result>& table, Result stay) {
  table.push_back({.keys = {Key::extended(scan::f1)}, .does = "shows these keys", .act = [&console, &table, stay](Key) {
                     show_key_help(console, help_lines(table));
                     return stay;
                   }});
}

}  // namespace rec
