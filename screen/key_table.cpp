/*
 * Turns keys into the names the help box shows. key_name names one key, and keys_named joins the
 * names of a row's keys, dropping repeats.
 */
#include "screen/key_table.hpp"

#include <cctype>

namespace rec {
namespace {

struct Named {
  int scan;
  const char* name;
};

constexpr Named kExtended[] = {
    {scan::shift_tab, "Shift+Tab"}, {scan::home, "Home"},        {scan::up, "Up"},
    {scan::page_up, "PgUp"},        {scan::left, "Left"},        {scan::right, "Right"},
    {scan::end, "End"},             {scan::down, "Down"},        {scan::page_down, "PgDn"},
    {scan::insert, "Ins"},          {scan::del, "Del"},          {scan::ctrl_end, "Ctrl+End"},
    {scan::ctrl_home, "Ctrl+Home"},
};

std::string function_key(const char* prefix, int number) { return std::string(prefix) + "F" + std::to_string(number); }

}  // namespace

// Goes from the special to the general: function keys by range, other extended keys by table, then
// a bare scan code as the last resort.
std::string key_name(Key k) {
  if (k.is_extended()) {
    const int s = k.second;
    // Relies on the scan codes of F1 to F10 being consecutive: the code two above f1 gives "F3".
    if (s >= scan::f1 && s <= scan::f10) return function_key("", s - scan::f1 + 1);
    if (s >= scan::shift_f1 && s <= scan::shift_f10) return function_key("Shift+", s - scan::shift_f1 + 1);
    if (s >= scan::ctrl_f1 && s <= scan::ctrl_f10) return function_key("Ctrl+", s - scan::ctrl_f1 + 1);
    for (const Named& n : kExtended)
      if (n.scan == s) return n.name;
    return "scan code " + std::to_string(s);
  }
  switch (k.first) {
    case key::enter: return "Enter";
    case key::esc: return "Esc";
    case key::tab: return "Tab";
    case key::backspace: return "Backspace";
    default: break;
  }
  // Must follow the switch, because Enter, Tab and Backspace are control codes in this range too.
  // Code 4 gives "Ctrl+D".
  if (k.first >= 1 && k.first <= 26) return std::string("Ctrl+") + static_cast<char>('A' + k.first - 1);
  // Upper case makes 'e' and 'E' the same name, which keys_named then lists once.
  return std::string(1, static_cast<char>(std::toupper(k.first)));
}

std::string keys_named(const std::vector<Key>& keys) {
  std::string out;
  std::vector<std::string> seen;
  for (const Key& k : keys) {
    std::string name = key_name(k);
    bool again = false;
    // Compares names, not keys: Del, 'd' and 'D' come out as "Del, D", in the order of the row.
    for (const auto& s : seen) again = again || s == name;
    if (again) continue;
    if (!out.empty()) out += ", ";
    out += name;
    seen.push_back(std::move(name));
  }
  return out;
}

}  // namespace rec
