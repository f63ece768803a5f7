/*
 * Finds the first command or option among the arguments that is not a known word, and tells it
 * with the nearest known one. first_unknown_word walks the arguments and remembers the command
 * once it has met it; options are looked up in that command first, then among the program's own.
 * On a miss it gathers the names that would have been accepted there, and nearest_word picks one
 * by counting editing steps.
 */
#include "rectool/commands/mistyped_word.hpp"

#include <algorithm>
#include <cctype>

namespace rec::tool {
namespace {

// Letters changed, added, dropped or two side by side swapped, each one step.
size_t distance(const std::string& a, const std::string& b) {
  const size_t n = a.size(), m = b.size();
  // d[i][j] is the number of steps from the first i letters of a to the first j of b. Row 0 and
  // column 0 compare with an empty word, where each letter costs one step.
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // "exprot" becomes "export" in one step here; as two changed letters it would cost two.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string told(const char* what, const std::string& typed, const std::vector<std::string>& known) {
  std::string out = std::string("no ") + what + " " + quoted(typed);
  if (const auto near = nearest_word(typed, known)) out += "; did you mean " + quoted(*near) + "?";
  return out;
}

const OptionWord* option_in(const CommandWords& c, const std::string& name) {
  for (const OptionWord& o : c.options)
    if (std::find(o.names.begin(), o.names.end(), name) != o.names.end()) return &o;
  return nullptr;
}

void add_names(std::vector<std::string>& out, const CommandWords& c) {
  for (const OptionWord& o : c.options) out.insert(out.end(), o.names.begin(), o.names.end());
}

}  // namespace

std::optional<std::string> nearest_word(const std::string& typed, const std::vector<std::string>& known) {
  std::optional<std::string> best;
  size_t best_distance = 0;
  for (const std::string& k : known) {
    const size_t d = distance(typed, k);
    // Only a smaller distance replaces best, so on a tie the earlier word wins, and a command's
    // options are listed before the program's.
    if (!best || d < best_distance) best = k, best_distance = d;
  }
  // Near enough: at most two steps, and fewer than half the word's letters.
  if (!best || best_distance > 2 || best_distance * 2 >= best->size()) return std::nullopt;
  return best;
}

std::optional<std::string> first_unknown_word(const KnownWords& known, const std::vector<std::string>& args) {
  if (known.commands.empty()) return std::nullopt;
  const CommandWords& program = known.commands.front();
  const CommandWords* command = nullptr;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") return std::nullopt;  // the rest are values, whatever they look like
    // A negative number is a value, and wrong as such: that is for the
    // command's own check to say.
    const bool negative = arg.size() > 1 && arg[0] == '-' && std::isdigit(static_cast<unsigned char>(arg[1]));
    // A lone "-" is not an option; it is handled below like any other plain word.
    if (arg.size() > 1 && arg[0] == '-' && !negative) {
      // "--name=value", and "-t1" for "-t 1".
      const bool long_form = arg.rfind("--", 0) == 0;
      const size_t equals = arg.find('=');
      const std::string name = long_form ? arg.substr(0, equals) : arg.substr(0, 2);
      const bool value_attached = long_form ? equals != std::string::npos : arg.size() > 2;
      const OptionWord* option = command ? option_in(*command, name) : nullptr;
      if (!option) option = option_in(program, name);
      if (!option) {
        std::vector<std::string> names;
        if (command) add_names(names, *command);
        add_names(names, program);
        // A long option is told without its "=value". A short one is told whole, so a long name
        // typed with a single dash can still be compared with the long names.
        return told("option", long_form ? name : arg, names);
      }
      // Steps over the option's value, which would otherwise be taken for a command or an option.
      if (option->takes_value && !value_attached) ++i;
      continue;
    }
    if (command || negative) continue;  // a command's own argument (a file, a number)
    // Entry 0 holds the program's own options and is not a command, so the search starts at 1.
    for (size_t c = 1; c < known.commands.size() && !command; ++c)
      if (known.commands[c].name == arg) command = &known.commands[c];
    if (!command) {
      std::vector<std::string> names;
      for (size_t c = 1; c < known.commands.size(); ++c) names.push_back(known.commands[c].name);
      return told("command", arg, names);
    }
  }
  return std::nullopt;
}

}  // namespace rec::tool
