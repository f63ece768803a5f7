// A word of rectool's command line that names no command or option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rectool/commands/mistyped_word.hpp"

using namespace rec::tool;

namespace {

KnownWords known() {
  return KnownWords{{
      {"", {{{"-C", "--directory"}, true}, {{"-t", "--template"}, true}, {{"--no-wait"}, false}, {{"-h", "--help"}, false}}},
      {"export", {{{"--format"}, true}, {{"-o", "--output"}, true}, {{"--deleted"}, false}}},
      {"find", {}},
      {"check", {}},
  }};
}

}  // namespace

TEST(RectoolMistyped, TheFirstUnknownWordWithTheNearestKnownOne) {
  const struct {
    std::vector<std::string> args;
    const char* said;  // "" for none
  } cases[] = {
      {{"export"}, ""},
      {{"-C", "exprot", "-t", "2", "export", "-o", "chek"}, ""},  // values are not words of the command line
      {{"-t1", "--directory=x", "export", "--format=csv", "--deleted"}, ""},
      {{"find", "exprot"}, ""},        // a command's own argument
      {{"find", "--", "--bogus"}, ""},  // after --, values whatever they look like
      {{"-t", "-3", "export"}, ""},     // a wrong number is the option's own check to tell
      {{"exprot"}, "no command \"exprot\"; did you mean \"export\"?"},
      {{"--no-wait", "chekc", "export"}, "no command \"chekc\"; did you mean \"check\"?"},
      {{"vcard"}, "no command \"vcard\""},
      {{"--bogus", "export"}, "no option \"--bogus\""},
      {{"--tempalte=3", "export"}, "no option \"--tempalte\"; did you mean \"--template\"?"},
      {{"export", "--delete"}, "no option \"--delete\"; did you mean \"--deleted\"?"},
      {{"find", "--outptu"}, "no option \"--outptu\""},  // export's option is not find's
      {{"export", "--no-wiat"}, "no option \"--no-wiat\"; did you mean \"--no-wait\"?"},  // the program's, after a command
      {{"-x", "export"}, "no option \"-x\""},
  };
  for (const auto& c : cases) {
    const auto said = first_unknown_word(known(), c.args);
    EXPECT_EQ(said.value_or(""), c.said) << (c.args.empty() ? "" : c.args.front());
  }
}

TEST(RectoolMistyped, OnlyANearWordIsOffered) {
  const std::vector<std::string> words = {"export", "import", "find", "check", "delete", "undelete"};
  const struct {
    const char* typed;
    const char* offered;  // "" for none
  } cases[] = {
      {"exprot", "export"}, {"improt", "import"}, {"fnd", "find"},     {"chekc", "check"},
      {"delet", "delete"},  {"undelte", "undelete"}, {"xyz", ""},    {"labels", ""},
      {"fi", ""},  // two letters off a four-letter word is a guess
  };
  for (const auto& c : cases) EXPECT_EQ(nearest_word(c.typed, words).value_or(""), c.offered) << c.typed;
}
