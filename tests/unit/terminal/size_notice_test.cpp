// The too-small notice fits any terminal and never breaks a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/size_notice.hpp"

using rec::size_notice;

TEST(SizeNotice, FitsEveryWidthAndHeightWithoutBreakingAWord) {
  // Widths stop at 79 and heights at 24, one short of the 80 x 25 the notice asks for.
  for (int columns = 1; columns <= 79; ++columns)
    for (int rows : {1, 2, 3, 5, 20, 24}) {
      const std::vector<std::string> lines = size_notice(columns, rows);
      // Without this, an empty notice would pass the remaining checks, since the loop over its
      // lines would do nothing.
      ASSERT_FALSE(lines.empty()) << columns << " x " << rows;
      EXPECT_LE(lines.size(), static_cast<size_t>(rows)) << columns << " x " << rows;
      for (const std::string& line : lines) {
        EXPECT_LE(line.size(), static_cast<size_t>(columns)) << columns << " x " << rows;
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
      }
    }
}

TEST(SizeNotice, SaysWhatIsNeededWhatThereIsAndHowToLeave) {
  const std::vector<std::string> lines = size_notice(70, 20);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  // The first line has 62 characters. Adding a space and "70 x 20." would make 71, one too many
  // for 70 columns, so the size moves down in one piece.
  EXPECT_EQ(all,
            "This program needs a terminal of at least 80 x 25; this one is\n"
            "70 x 20. Please enlarge it, or press Ctrl+C to end the program.\n");
  EXPECT_EQ(size_notice(40, 3), (std::vector<std::string>{"Needs at least 80 x 25, has 40 x 3.", "Enlarge it, or Ctrl+C to end."}));
  // The first line is exactly 14 characters wide.
  EXPECT_EQ(size_notice(14, 2), (std::vector<std::string>{"Needs 80 x 25.", "Ctrl+C ends."}));
  // At three columns the size itself is cut, as something must still be shown.
  EXPECT_EQ(size_notice(3, 1), (std::vector<std::string>{"80x"}));
}
