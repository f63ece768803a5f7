#include "terminal/size_notice.hpp"

#include <sstream>

namespace rec {
namespace {

// Joins the parts of a size ("80 x 25") so that no line breaks inside it.
constexpr char kJoin = '_';

// The words of text in lines of at most width characters; empty when a
// word is longer than that or more than rows lines are needed.
std::vector<std::string> wrapped(const std::string& text, int width, int rows) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string word;
  const size_t w = static_cast<size_t>(width);
  while (words >> word) {
    if (word.size() > w) return {};
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= w) lines.back() += " " + word;
    else lines.push_back(word);
  }
  if (lines.size() > static_cast<size_t>(rows)) return {};
  for (std::string& line : lines)
    for (char& c : line)
      if (c == kJoin) c = ' ';
  return lines;
}

}  // namespace

std::vector<std::string> size_notice(int width, int height) {
  if (width < 1 || height < 1) return {};
  const std::string needed = std::string("80") + kJoin + 'x' + kJoin + "25";
  const std::string size = std::to_string(width) + kJoin + 'x' + kJoin + std::to_string(height);
  const std::string wordings[] = {
      "This program needs a terminal of at least " + needed + "; this one is " + size +
          ". Please enlarge it, or press Ctrl+C to end the program.",
      "Needs at least " + needed + ", has " + size + ". Enlarge it, or Ctrl+C to end.",
      "Needs " + needed + ". Ctrl+C ends.",
      "80x25",
  };
  for (const std::string& text : wordings)
    if (auto lines = wrapped(text, width, height); !lines.empty()) return lines;
  return {std::string("80x25").substr(0, static_cast<size_t>(width))};
}

}  // namespace rec
