#pragma once
// A command or option the command line does not know, told with the nearest
// one it does know ("exprot": did you mean "export"?).
#include <optional>
#include <string>
#include <vector>

namespace rec::tool {

struct OptionWord {
  std::vector<std::string> names;  // "-t", "--template"
  bool takes_value = false;
};

struct CommandWords {
  std::string name;  // empty for the program's own options, before any command
  std::vector<OptionWord> options;
};

// What the command line knows: the program's own options first, then each
// command's. A command's line may also carry the program's options.
struct KnownWords {
  std::vector<CommandWords> commands;
};

// The known word nearest to a mistyped one, when it is near enough to be
// what was meant: one or two letters wrong, missing, extra or swapped.
std::optional<std::string> nearest_word(const std::string& typed, const std::vector<std::string>& known);

// The first word of the arguments (argv without the program's name) that
// names no command or option, told as a sentence: no command "exprot"; did
// you mean "export"? Nothing when every word is known.
std::optional<std::string> first_unknown_word(const KnownWords& known, const std::vector<std::string>& args);

}  // namespace rec::tool
