// The new-record form as the user sees it, cell by cell.
#include <gtest/gtest.h>

#include <array>

#include "record/catalogue.hpp"
#include "recadd_fixture.hpp"

using namespace rec;
using namespace rec::test;

namespace {

// The screen a test expects: light grey everywhere unless written.
struct ExpectedScreen {
  // Row by row from the top left, while rows and columns count from 1 as on Screen: row 2, column
  // 1 is index 80 when a row holds 80 cells.
  std::array<Cell, Screen::kRows * Screen::kColumns> cells;
  // Cell takes the character, then foreground, then background, so this is a blank in 0 on 7.
  ExpectedScreen() { cells.fill(Cell{' ', 0, 7}); }
  // Nothing is clipped: text too long for its row runs on into the next one, and the caller must
  // keep it inside the array. A later put replaces the cells of an earlier one, so the order of
  // calls matters where texts overlap.
  void put(int row, int column, std::string_view text, int fg, int bg) {
    for (size_t i = 0; i < text.size(); ++i)
      cells[static_cast<size_t>((row - 1) * Screen::kColumns + column - 1) + i] =
          Cell{static_cast<unsigned char>(text[i]), static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)};
  }
};

::testing::AssertionResult screen_is(const Screen& screen, const ExpectedScreen& want) {
  // Stops at the first differing cell in reading order. Characters are reported as numbers because
  // frame bytes don't print readably, and the row's text is added to show where the difference
  // lies.
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kColumns; ++c) {
      const Cell& got = screen.at(r, c);
      const Cell& exp = want.cells[static_cast<size_t>((r - 1) * Screen::kColumns + c - 1)];
      if (!(got == exp))
        return ::testing::AssertionFailure() << "row " << r << " column " << c << ": " << int(got.ch) << " in "
                                             << int(got.fg) << " on " << int(got.bg) << ", expected " << int(exp.ch)
                                             << " in " << int(exp.fg) << " on " << int(exp.bg) << "; row reads \""
                                             << screen.text(r, 1, 80) << "\"";
    }
  return ::testing::AssertionSuccess();
}

// Fifteen characters, so from column 41 it ends at column 55 and the keyword entry begins at 56.
const char* const kPrompt = " ENTER KEYWORD:";
// The blanks around the words matter too, since they carry the prompt's colours.
const char* const kEndOfFile = "             END OF FILE.               ";

// Holds only what is the same for each template. Callers add the labels or the warning, then the
// save prompt.
ExpectedScreen form_with_prompts() {
  ExpectedScreen e;
  e.put(1, 41, kPrompt, 1, 2);
  e.put(25, 41, kEndOfFile, 1, 2);
  return e;
}

// A frame 27 columns wide (1 + 25 + 1) over columns 25 to 51 of rows 15 to 17. It covers the right
// end of the labels there, which reach column 40, so it has to be put after them.
void put_save_prompt(ExpectedScreen& e) {
  e.put(15, 25, repeat(201, 1) + repeat(205, 25) + repeat(187, 1), 4, 7);
  e.put(16, 25, repeat(186, 1) + "  Save the record ? Y/N  " + repeat(186, 1), 4, 7);
  e.put(17, 25, repeat(200, 1) + repeat(205, 25) + repeat(188, 1), 4, 7);
}

// Runs up to the save prompt with the form left blank.
void run_to_save_prompt(RecaddRun& run, const std::string& template_idx) {
  // Both the QKnone and the QKbook files are laid out because the templates tested here open one
  // pair or the other. A test of another template must write its own files first.
  run.setup(template_idx, "QKnone.dat", "", "QKnone.idx", "0\r\n");
  run.h.write_file("QKbook.dat", "");
  run.h.write_file("QKBook.idx", "0\r\n");
  run.finish_form().run();
  // An ending without a value means that the program still waits for the answer. A failed ASSERT
  // leaves only this helper, so the calling test goes on to its own checks.
  ASSERT_FALSE(run.ending.has_value()) << "the program ended before the save prompt";
}

}  // namespace

TEST(RecaddScreen, CaptionedTemplateFormAndSavePrompt) {
  RecaddRun run;
  run_to_save_prompt(run, "2\r\n");

  ExpectedScreen e = form_with_prompts();
  // Books: the captions on their rows, blank labels between them.
  e.put(2, 1, "      Author: ........................  ", 0, 7);
  e.put(4, 1, "      Title:  ........................  ", 0, 7);
  e.put(6, 1, "      Sub-title: .....................  ", 0, 7);
  e.put(21, 1, "      Comments:  .....................  ", 0, 7);
  const Template& books = *find_template(2);
  // Label k stands on row k + 1, so the 23 labels fill rows 2 to 24, between the keyword prompt
  // and the last line. Label 20, for example, is on row 21.
  for (int k = 1; k <= 23; ++k) e.put(k + 1, 1, books.labels[static_cast<size_t>(k - 1)], 0, 7);
  put_save_prompt(e);
  EXPECT_TRUE(screen_is(run.h.screen, e));
  // No sound means that the template number was accepted, as the warning for a bad one is heard as
  // well as seen.
  EXPECT_TRUE(run.h.sound.events.empty());
  EXPECT_FALSE(run.h.screen.cursor().visible);
}

TEST(RecaddScreen, TemplateThirteenShowsOnlyItsOneCaption) {
  RecaddRun run;
  run_to_save_prompt(run, "13");

  ExpectedScreen e = form_with_prompts();
  // The caption is label 2 of template 13, hence row 3. The number is given without a line end
  // here, which must be read just the same.
  e.put(3, 1, "            No template                 ", 0, 7);
  put_save_prompt(e);
  EXPECT_TRUE(screen_is(run.h.screen, e));
  EXPECT_TRUE(run.h.sound.events.empty());
}

TEST(RecaddScreen, NumbersWithoutATemplateShowTheWarningAndUseTheNoneFiles) {
  // 14, 0 and -3 lie outside 1 to 13, 2.5 and 3.0001 are not whole, and "books" is no number. None
  // may be rounded or cut to a neighbouring template.
  for (const char* number : {"14", "0", "2.5", "-3", "books", "3.0001"}) {
    SCOPED_TRACE(number);
    RecaddRun run;
    run_to_save_prompt(run, number);

    ExpectedScreen e = form_with_prompts();
    e.put(5, 1, "     WARNING: File 'Template.idx'       ", 0, 7);
    e.put(6, 1, "     is missing or damaged.             ", 0, 7);
    put_save_prompt(e);
    EXPECT_TRUE(screen_is(run.h.screen, e));
    // Compared as a whole list, so a third sound or the reverse order fails too.
    EXPECT_EQ(run.h.sound.events, (std::vector<RecordedSound::Event>{{400, 5}, {200, 5}}));

    // Saving goes to the files of template 13.
    RecaddRun save;
    // The first run stopped at the prompt, so saving needs a fresh one with the same number.
    save.setup(number, "QKnone.dat", "", "QKnone.idx", "0\r\n");
    save.finish_form().keys("yn").run();
    EXPECT_EQ(save.h.read_file("QKnone.dat"), blank_record());
    // The counter goes from 0 to 1 and is written back with a blank on either side and a line end.
    EXPECT_EQ(save.h.read_file("QKnone.idx"), " 1 \r\n");
  }
}

TEST(RecaddScreen, ThreePointZeroSelectsTemplateThree) {
  RecaddRun run;
  run.h.write_file("QKmaga.dat", "");
  run.h.write_file("QKmaga.idx", "0");
  // The number is compared by value: the blanks around it and the zero after the point don't
  // matter.
  run_to_save_prompt(run, " 3.0 \r\n");
  EXPECT_EQ(run.h.text(2, 1, 40), "      Publication:  ..................  ");
  EXPECT_TRUE(run.h.sound.events.empty());
}

TEST(RecaddScreen, TypedTextStandsInTheEntriesAtTheirColumns) {
  RecaddRun run;
  run.setup("1", "QKaddr.dat", "", "QKaddr.idx", "0");
  run.fill("Smith", "Anna").run();
  EXPECT_TRUE(run.h.shows(1, 41, " ENTER KEYWORD:", 1, 2));
  // The name and its padding make 25 characters, the whole keyword entry from column 56 to 80.
  EXPECT_TRUE(run.h.shows(1, 56, "Smith" + std::string(20, ' '), 0, 7));
  // Field 1 stands beside its label on row 2 and takes the 40 columns from 41 to 80.
  EXPECT_TRUE(run.h.shows(2, 41, "Anna" + std::string(36, ' '), 0, 7));
  EXPECT_TRUE(run.h.shows(2, 1, "     First name, Middle name: ........  ", 0, 7));
}

TEST(RecaddScreen, WithoutTemplateIdxTheErrorBoxThenTheMenu) {
  // A null content stands for no file at all, which gives a different message from a file that is
  // empty or blank. The cast gives the list one element type; a bare nullptr beside the strings
  // would not compile.
  for (const char* content : {static_cast<const char*>(nullptr), "", "  \r\n"}) {
    SCOPED_TRACE(content ? std::string("\"") + content + "\"" : "missing");
    RecaddRun run;
    if (content) run.h.write_file("template.idx", content);
    run.h.write_file("QKnone.idx", "0");
    run.keys("x").run();
    EXPECT_TRUE(run.error_box_says(content ? kErrorHasOccured : kFileNotFound)) << run.h.row(19);
    EXPECT_EQ(run.h.handover.master_starts, 1);
    EXPECT_FALSE(run.h.exists("QKnone.dat"));  // nothing opened before the template is known
  }
}
