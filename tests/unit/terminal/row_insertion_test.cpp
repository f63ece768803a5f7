// Finding, between two rows of cells, the one insertion that turns the
// first into the second.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "terminal/row_insertion.hpp"

using namespace rec;

namespace {

std::vector<Cell> row(const std::string& text, std::uint8_t bg = 7) {
  std::vector<Cell> cells;
  for (char c : text) cells.push_back({static_cast<unsigned char>(c), 0, bg});
  return cells;
}

}  // namespace

TEST(RowInsertion, FindsOneCellPutInAndNothingElse) {
  struct Case {
    const char* name;
    std::string before, after;
    // Both are zero-based and last is inclusive. In the first case X lands at 3 and c to f move
    // from 3-6 to 4-7, so last is 7 and the bracket stays. In the second, a shift ending at 6
    // would also explain the change, but 9 is expected because the shift holds to the row's end.
    std::optional<std::pair<int, int>> found;  // at, last
  } cases[] = {
      {"in a field that ends mid-row", "[abcdef  ]xyz", "[abXcdef ]xyz", std::pair{3, 7}},
      {"everything after it moved: to the row's end", "abcdef    ", "abXcdef   ", std::pair{2, 9}},
      {"the last character falls off", "abcdef", "Xabcde", std::pair{0, 5}},
      {"one cell changed", "abcdef", "abXdef", std::nullopt},
      {"nothing changed", "abcdef", "abcdef", std::nullopt},
      {"a deletion", "abcdef  ", "abdef   ", std::nullopt},
      {"an insertion and another change", "abcdef  x", "abXcdef y", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = find_insertion(row(c.before), row(c.after));
    // Stopping on a mismatch ensures that c.found holds a value whenever got does.
    ASSERT_EQ(got.has_value(), c.found.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->at, c.found->first) << c.name;
      EXPECT_EQ(got->last, c.found->second) << c.name;
    }
  }
  // The same characters in other colours are other cells.
  std::vector<Cell> coloured = row("abXcdef   ");
  // By text alone this row is the second case above; only the last blank's background differs.
  coloured[9].bg = 2;
  EXPECT_FALSE(find_insertion(row("abcdef    "), coloured));
}
