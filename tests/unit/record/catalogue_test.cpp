/*
 * Checks the template catalogue against a hand-kept table of captions and a few file names. The
 * table is read in both directions: each entry must be found in the catalogue, and each row
 * without an entry must be the blank label, so a caption can be neither lost nor added unnoticed.
 * Blanks and dots are also counted apart from the text, which guards the table's own strings
 * against a slip. Further tests cover the label width, the sharing of one string between
 * templates, and the fallback for numbers without a template.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "record/catalogue.hpp"

using namespace rec;

namespace {

// One expected label. The two counts repeat what the string already shows, so a mistyped string in
// the table disagrees with its own numbers.
struct Caption {
  // Template numbers and fields both count from 1, while the catalogue's labels array counts from
  // 0.
  int template_number, field, leading_blanks, dots;
  // The full label, with its leading blanks and the two blanks at its end.
  const char* label;
};

// Every captioned label with its count of leading blanks and of dots.
const Caption kCaptions[] = {
    {1, 1, 5, 8, "     First name, Middle name: ........  "},
    {1, 2, 5, 23, "     Last name:.......................  "},
    {1, 3, 5, 25, "     Title:  .........................  "},
    {1, 4, 5, 24, "     Company: ........................  "},
    {1, 5, 5, 10, "     Home telephone number: ..........  "},
    {1, 6, 5, 10, "     Work telephone number: ..........  "},
    {1, 7, 5, 10, "     Home facsimile number: ..........  "},
    {1, 8, 5, 10, "     Work facsimile number: ..........  "},
    {1, 9, 5, 25, "     E-mail: .........................  "},
    {1, 10, 5, 19, "     Home address: ...................  "},
    {1, 12, 5, 16, "     Company address: ................  "},
    {1, 14, 5, 19, "     Last contact: ...................  "},
    {1, 15, 5, 19, "     Next contact: ...................  "},
    {1, 16, 5, 27, "     Note: ...........................  "},
    {2, 1, 6, 24, "      Author: ........................  "},
    {2, 3, 6, 24, "      Title:  ........................  "},
    {2, 5, 6, 21, "      Sub-title: .....................  "},
    {2, 6, 6, 21, "      Category:  .....................  "},
    {2, 7, 6, 24, "      Pages:  ........................  "},
    {2, 8, 6, 22, "      Edition:  ......................  "},
    {2, 9, 6, 23, "      Volume:  .......................  "},
    {2, 10, 6, 25, "      ISBN:  .........................  "},
    {2, 11, 6, 20, "      Publisher:  ....................  "},
    {2, 12, 6, 21, "      Location:  .....................  "},
    {2, 13, 6, 19, "      Catalogue #: ...................  "},
    {2, 14, 6, 19, "      Description: ...................  "},
    {2, 20, 6, 21, "      Comments:  .....................  "},
    {3, 1, 6, 18, "      Publication:  ..................  "},
    {3, 3, 6, 11, "      Publication volume:  ...........  "},
    {3, 4, 6, 11, "      Publication number:  ...........  "},
    {3, 5, 6, 3, "      Issue month/range of months: ...  "},
    {3, 6, 6, 20, "      Issue year: ....................  "},
    {3, 7, 6, 3, "      Title of the article/column: ...  "},
    {3, 9, 6, 24, "      Author: ........................  "},
    {3, 10, 6, 10, "      Page/range of pages:  ..........  "},
    {3, 11, 6, 21, "      Location:  .....................  "},
    {3, 12, 6, 18, "      Catalogue #:  ..................  "},
    {3, 13, 6, 17, "      Description :  .................  "},
    {3, 20, 6, 21, "      Comments:  .....................  "},
    {4, 1, 6, 21, "      Artist(s): .....................  "},
    {4, 3, 6, 24, "      Title:  ........................  "},
    {4, 5, 6, 15, "      CD/Album Title:  ...............  "},
    {4, 6, 6, 21, "      Category:  .....................  "},
    {4, 7, 6, 15, "      Author - music:  ...............  "},
    {4, 8, 6, 14, "      Author - lyrics:  ..............  "},
    {4, 9, 6, 21, "      Producer:  .....................  "},
    {4, 10, 6, 14, "      Year of release:  ..............  "},
    {4, 11, 6, 25, "      Time:  .........................  "},
    {4, 12, 6, 21, "      Location:  .....................  "},
    {4, 13, 6, 18, "      Catalogue #:  ..................  "},
    {4, 14, 6, 8, "      Date of purchase/cost:  ........  "},
    {4, 15, 6, 18, "      Description:  ..................  "},
    {4, 20, 6, 21, "      Comments:  .....................  "},
    {5, 1, 6, 25, "      Type:  .........................  "},
    {5, 2, 6, 22, "      Country:  ......................  "},
    {5, 3, 6, 17, "      Denomination:  .................  "},
    {5, 4, 6, 20, "      Mint date:  ....................  "},
    {5, 5, 6, 24, "      Grade:  ........................  "},
    {5, 6, 6, 13, "      Date of purchase:  .............  "},
    {5, 7, 6, 25, "      Cost:  .........................  "},
    {5, 8, 6, 21, "      Location:  .....................  "},
    {5, 9, 6, 18, "      Catalogue #:  ..................  "},
    {5, 10, 6, 18, "      Description:  ..................  "},
    {5, 18, 6, 21, "      Comments:  .....................  "},
    {6, 1, 6, 25, "      Type:  .........................  "},
    {6, 2, 6, 22, "      Country:  ......................  "},
    {6, 3, 6, 17, "      Denomination:  .................  "},
    {6, 4, 6, 16, "      Year of issue:  ................  "},
    {6, 5, 6, 13, "      Date of purchase:  .............  "},
    {6, 6, 6, 25, "      Cost:  .........................  "},
    {6, 7, 6, 21, "      Location:  .....................  "},
    {6, 8, 6, 18, "      Catalogue #:  ..................  "},
    {6, 9, 6, 18, "      Description:  ..................  "},
    {6, 19, 6, 22, "      Comments: ......................  "},
    {7, 1, 6, 20, "      Vendor ID:  ....................  "},
    {7, 3, 6, 18, "      Vendor name:  ..................  "},
    {7, 5, 6, 22, "      Contact:  ......................  "},
    {7, 6, 6, 22, "      Address:  ......................  "},
    {7, 8, 6, 18, "      Telephone 1:  ..................  "},
    {7, 9, 6, 18, "      Telephone 2:  ..................  "},
    {7, 10, 6, 18, "      Facsimile 1:  ..................  "},
    {7, 11, 6, 18, "      Facsimile 2:  ..................  "},
    {7, 12, 6, 24, "      Notes:  ........................  "},
    {8, 1, 6, 18, "      Customer ID:  ..................  "},
    {8, 3, 6, 16, "      Customer name:  ................  "},
    {8, 4, 6, 22, "      Address:  ......................  "},
    {8, 6, 6, 20, "      Telephone:  ....................  "},
    {8, 7, 6, 20, "      Facsimile:  ....................  "},
    {8, 8, 6, 16, "      Other contact:  ................  "},
    {8, 9, 6, 17, "      Last contact:  .................  "},
    {8, 10, 6, 24, "      Notes:  ........................  "},
    {9, 1, 6, 24, "      Title:  ........................  "},
    {9, 3, 6, 16, "      Episode title:  ................  "},
    {9, 5, 6, 11, "      Actors, hosts, etc:  ...........  "},
    {9, 7, 6, 5, "      Tape label #/Catalogue #:  .....  "},
    {9, 8, 6, 15, "      Tape counter #:  ...............  "},
    {9, 9, 6, 8, "      Tape length (minutes):  ........  "},
    {9, 10, 6, 13, "      Date of purchase:  .............  "},
    {9, 11, 6, 21, "      Location:  .....................  "},
    {9, 12, 6, 21, "      Comments:  .....................  "},
    {10, 1, 5, 7, "     First name, Middle name:  .......  "},
    {10, 2, 5, 21, "     Last name:  .....................  "},
    {10, 3, 5, 24, "     Spouse:  ........................  "},
    {10, 4, 5, 25, "     Title:  .........................  "},
    {10, 5, 5, 23, "     Address:  .......................  "},
    {10, 7, 5, 17, "     Day telephone:  .................  "},
    {10, 8, 5, 13, "     Evening telephone:  .............  "},
    {10, 9, 5, 17, "     Date of birth:  .................  "},
    {10, 10, 5, 13, "     Membership number:  .............  "},
    {10, 11, 5, 26, "     Dues:  ..........................  "},
    {10, 19, 6, 21, "      Comments:  .....................  "},
    {11, 1, 6, 25, "      Item:  .........................  "},
    {11, 2, 6, 23, "      Item #:  .......................  "},
    {11, 3, 6, 21, "      Quantity:  .....................  "},
    {11, 4, 6, 18, "      Description:  ..................  "},
    {11, 6, 6, 21, "      Category:  .....................  "},
    {11, 7, 6, 21, "      Location:  .....................  "},
    {11, 8, 6, 24, "      Model:  ........................  "},
    {11, 9, 6, 21, "      Serial #:  .....................  "},
    {11, 10, 6, 16, "      Purchase date:  ................  "},
    {11, 11, 6, 16, "      Purchase from:  ................  "},
    {11, 12, 6, 15, "      Purchase price:  ...............  "},
    {11, 13, 6, 16, "      Warranty exp.:  ................  "},
    {11, 14, 6, 25, "      Note:  .........................  "},
    {12, 1, 6, 25, "      Item:  .........................  "},
    {12, 2, 6, 23, "      Item #:  .......................  "},
    {12, 3, 6, 18, "      Description:  ..................  "},
    {12, 6, 6, 21, "      Category:  .....................  "},
    {12, 7, 6, 21, "      Location:  .....................  "},
    {12, 9, 6, 24, "      Model:  ........................  "},
    {12, 10, 6, 22, "      Serial #  ......................  "},
    {12, 11, 6, 16, "      Purchase date:  ................  "},
    {12, 12, 6, 16, "      Purchase from:  ................  "},
    {12, 13, 6, 15, "      Purchase price:  ...............  "},
    {12, 14, 6, 17, "      Depreciation:  .................  "},
    {12, 15, 6, 16, "      Warranty exp.:  ................  "},
    {12, 16, 6, 25, "      Note:  .........................  "},
    {13, 2, 12, 0, "            No template                 "}
};

// The index of the first other character is the number of blanks before it. The label must hold
// such a character: for an all-blank one the search finds nothing and the result is no count.
int leading_blanks(const std::string& s) { return static_cast<int>(s.find_first_not_of(' ')); }
// The run of dots that fills the label up to its two trailing blanks.
int dots(const std::string& s) {
  // The last character that isn't a blank, which is the last dot in a dotted label.
  const size_t end = s.find_last_not_of(' ');
  // Searches backwards from end for the character just before the dots, be it a blank or the colon
  // itself.
  const size_t start = s.find_last_not_of('.', end);
  // For "      Author: ........................  " end is 37 and start is 13, the blank after the
  // colon, which gives 24. A caption without dots, such as "No template", has start equal to end
  // and gives 0.
  return static_cast<int>(end - start);
}

}  // namespace

TEST(Catalogue, EveryLabelIsFortyCharactersAndEndsInTwoBlanks) {
  // Goes through all 13 templates with 23 labels each, 299 labels in total.
  for (int t = 1; t <= 13; ++t)
    for (int k = 1; k <= 23; ++k) {
      // Copied into a std::string so that the comparison with kBlankLabel below goes by text and
      // not by address.
      const std::string label = find_template(t)->labels[static_cast<size_t>(k - 1)];
      // The form's entries begin at column 41, so a longer label would run into them and a shorter
      // one would leave cells of its row unwritten. This has to be an ASSERT, because substr(38)
      // throws on a label of fewer than 38 characters.
      ASSERT_EQ(label.size(), 40u) << t << "/" << k;
      // Only the dotted captions are held to the ending. Blank labels and template 13, whose
      // single caption has no dots, need just the width.
      if (label != kBlankLabel && t != 13) {
        // Characters 39 and 40, which keep the dots apart from the entry that follows.
        EXPECT_EQ(label.substr(38), "  ") << t << "/" << k;
      }
    }
}

TEST(Catalogue, CaptionsStandExactlyWithTheirBlanksAndDots) {
  // Collects the pairs of template and field that the table names, so that the second half of the
  // test knows which rows must be blank.
  std::set<std::pair<int, int>> captioned;
  for (const Caption& c : kCaptions) {
    // Field 1 is labels[0]. The table may name only templates that exist, as the pointer is used
    // unchecked.
    const std::string label = find_template(c.template_number)->labels[static_cast<size_t>(c.field - 1)];
    // Compares the text exactly, including irregular captions such as "Description :" or "Serial
    // #" without a colon, which must stay as they are.
    EXPECT_EQ(label, c.label) << c.template_number << "/" << c.field;
    // Most captions are indented by 6; templates 1 and 10 use 5, though the Comments line of
    // template 10 has 6.
    EXPECT_EQ(leading_blanks(label), c.leading_blanks) << label;
    EXPECT_EQ(dots(label), c.dots) << label;
    // Entered even when a check above failed, so that one wrong caption isn't reported a second
    // time as a row that should be blank.
    captioned.insert({c.template_number, c.field});
  }
  // Every other row is a blank label.
  for (int t = 1; t <= 13; ++t)
    for (int k = 1; k <= 23; ++k)
      if (!captioned.count({t, k})) {
        // A caption added to the catalogue but not to the table fails here. The message gives
        // template and field, for example 2/4 for the row between Title and Sub-title.
        EXPECT_STREQ(find_template(t)->labels[static_cast<size_t>(k - 1)], kBlankLabel) << t << "/" << k;
      }
}

// Compares addresses, not text: std::find over char pointers finds only the very same string. A
// second copy of the caption with equal characters would fail, even though the form would look the
// same.
TEST(Catalogue, SharedCaptionsAreOneString) {
  // Index 11 is field 12 of template 2, its Location caption.
  const char* location = find_template(2)->labels[11];
  // The other templates with a Location caption. It stands at a different field in several of
  // them, field 8 in template 5 and field 11 in template 9 for instance, so the whole list is
  // searched.
  for (int t : {3, 4, 5, 6, 9, 11, 12})
    EXPECT_NE(std::find(find_template(t)->labels.begin(), find_template(t)->labels.end(), location), find_template(t)->labels.end()) << t;
}

// The names differ in case between the programs, and these checks respect case, so evening out the
// spelling in the catalogue fails here.
TEST(Catalogue, FileNamesPerProgramAndNumbersWithoutAnEntry) {
  EXPECT_STREQ(find_template(2)->view_file, "qkbook.dat");
  EXPECT_STREQ(find_template(2)->add_file, "QKbook.dat");
  // The counter file has its own spelling, with a capital B that the record file's name lacks.
  EXPECT_STREQ(find_template(2)->counter_file, "QKBook.idx");
  EXPECT_STREQ(find_template(1)->sort_file, "QKaddr.dat");
  EXPECT_STREQ(find_template(11)->add_file, "qkhome.dat");
  // Both neighbours of the valid range 1 to 13, a negative number and one far beyond the end.
  for (int n : {0, 14, -3, 99999}) {
    // find_template reports an unknown number with a null pointer, so its callers must check,
    // whereas template_or_none gives them the QKnone entry to work with.
    EXPECT_EQ(find_template(n), nullptr) << n;
    EXPECT_EQ(record_file_name(template_or_none(n), Program::view), "qknone.dat");
    EXPECT_EQ(record_file_name(template_or_none(n), Program::add), "QKnone.dat");
    EXPECT_STREQ(template_or_none(n).counter_file, "QKnone.idx");
  }
  // The warning is shown in the columns of the labels and so needs their width of 40.
  EXPECT_EQ(std::strlen(kWarningLine1), 40u);
  EXPECT_EQ(std::strlen(kWarningLine2), 40u);
}
