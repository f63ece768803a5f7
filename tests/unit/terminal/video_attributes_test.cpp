// The colour pairs that meet on one screen stay apart without colours.
#include <gtest/gtest.h>

#include "terminal/video_attributes.hpp"

using rec::video_attributes;

TEST(VideoAttributes, PairsThatMeetOnAScreenStayApart) {
  // Two foreground and background pairs that are visible at the same time. Being different doesn't
  // carry over from one row to another, so a pair such as 14 on 1 is listed against each neighbour
  // separately.
  struct Meeting {
    const char* where;
    int fg1, bg1, fg2, bg2;
  };
  const Meeting meetings[] = {
      {"the bar in the keyword list and the menu", 4, 7, 0, 6},
      {"the field values beside their labels", 4, 7, 0, 7},
      {"a field being edited beside the heading", 0, 7, 1, 2},
      {"the menu's frame on its ground", 4, 3, 1, 3},
      {"the error box's message inside its frame", 10, 6, 4, 7},
      {"the message box's chosen button beside the other", 15, 4, 0, 7},
      {"the end-of-file notice over the labels", 1, 2, 0, 7},
      {"the save prompt's box over the form", 4, 7, 0, 7},
      {"a value a find found beside the other values", 14, 1, 4, 7},
      {"a value a find found beside the labels", 14, 1, 0, 7},
      {"a keyword a find found on the top row", 14, 1, 1, 2},
  };
  // Only inequality is checked, so the mapping may change as long as these neighbours remain
  // distinct.
  for (const Meeting& m : meetings)
    EXPECT_NE(video_attributes(m.fg1, m.bg1), video_attributes(m.fg2, m.bg2)) << m.where;
  // Light grey on black must equal a default-constructed value, meaning that ordinary text carries
  // no attributes of its own.
  EXPECT_EQ(video_attributes(7, 0), rec::VideoAttributes{}) << "the neutral pair is the terminal's own";
}
