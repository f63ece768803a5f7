// The real menu in a pseudo-terminal: choosing a template and an action
// starts the program in the data directory with template.idx in place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

std::string records(int n) { return std::string(static_cast<size_t>(n) * 945, ' '); }

// A stand-in for one of the programs: it keeps the template.idx it found
// and waits to be killed, so the screen stays as the menu handed it over.
void install_stand_in(const DataDir& dir, const std::string& program) {
  dir.write(program, "#!/bin/sh\ncp template.idx " + program + "-saw.idx\necho started >> " + program +
                         "-started\nexec sleep 60\n");
  std::filesystem::permissions(dir.path() / program, std::filesystem::perms::owner_all);
}

bool wait_for_file(const DataDir& dir, const std::string& name, int timeout_ms = 5000) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    if (dir.exists(name) && !dir.read(name).empty()) return true;
    ::usleep(20 * 1000);
  }
  return false;
}

}  // namespace

TEST(Master, ChoosingATemplateAndViewStartsRecviewWithItsNumber) {
  DataDir dir;
  install_stand_in(dir, "recview");
  dir.write("QKBOOK.DAT", records(3) + "piece");
  PtySession s(dir.path(), "master");
  ASSERT_TRUE(s.wait_for("MAIN MENU")) << s.screen_dump();
  ASSERT_TRUE(s.wait_for("Business inventory")) << s.screen_dump();
  EXPECT_EQ(s.text(7, 19, 41), "  2  │Books                           3 │");
  EXPECT_EQ(s.colour(6, 25), (CellColour{4, 7}));  // the bar starts on template 1
  EXPECT_EQ(s.colour(7, 25), (CellColour{0, 6}));
  EXPECT_EQ(s.text(22, 19, 40), "<V> VIEW   <A> ADD   <S> SORT   <Q> QUIT");
  EXPECT_FALSE(s.cursor_visible());

  s.send(keys::down);
  s.wait_until([&] { return s.colour(7, 25) == CellColour{4, 7}; });
  EXPECT_EQ(s.colour(7, 25), (CellColour{4, 7})) << s.screen_dump();
  s.send("v");
  ASSERT_TRUE(wait_for_file(dir, "recview-started")) << s.screen_dump();
  EXPECT_EQ(dir.read("recview-saw.idx"), "2\r\n");
  EXPECT_FALSE(dir.exists("QKBook.idx"));
  EXPECT_EQ(dir.master_starts(), 0);
  // The screen is left as the menu drew it.
  s.settle(100);
  EXPECT_EQ(s.text(7, 25, 5), "Books");
  EXPECT_EQ(s.colour(7, 25), (CellColour{4, 7}));
}

TEST(Master, AMissingProgramIsShownThenQuitRestoresTheTerminal) {
  DataDir dir;
  PtySession s(dir.path(), "master");
  ASSERT_TRUE(s.wait_for("MAIN MENU")) << s.screen_dump();
  s.send("12");
  s.send("a");
  ASSERT_TRUE(s.wait_for("CANNOT START ./recadd")) << s.screen_dump();
  EXPECT_EQ(dir.read("template.idx"), "12\r\n");
  EXPECT_EQ(dir.read("QKbusin.idx"), " 0 \r\n");
  EXPECT_FALSE(dir.exists("QKbusin.dat"));

  s.send(" ");
  ASSERT_TRUE(s.wait_for("Home inventory")) << s.screen_dump();
  EXPECT_EQ(s.colour(17, 25), (CellColour{4, 7})) << s.screen_dump();  // the bar where it was
  s.send("q");
  EXPECT_EQ(s.wait_exit(), 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.row(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(dir.master_starts(), 0);
}

TEST(Master, RoundTripThroughTheRealRecview) {
  DataDir dir;
  dir.remove_master();
  std::filesystem::create_symlink(program_path("master"), dir.path() / "master");
  std::filesystem::create_symlink(program_path("recview"), dir.path() / "recview");
  std::string record(945, ' ');
  record.replace(0, 9, "Moby Dick");
  dir.write("qkbook.dat", record);
  PtySession s(dir.path(), "master");
  ASSERT_TRUE(s.wait_for("MAIN MENU")) << s.screen_dump();
  s.send("2");
  s.send(keys::enter);
  ASSERT_TRUE(s.wait_for("Moby Dick")) << s.screen_dump();  // recview's keyword list
  ASSERT_TRUE(s.wait_for("<ESC> BACK TO THE MENU")) << s.screen_dump();
  s.send(keys::esc);
  ASSERT_TRUE(s.wait_for("MAIN MENU")) << s.screen_dump();
  s.wait_until([&] { return s.colour(7, 25) == CellColour{4, 7}; });
  EXPECT_EQ(s.colour(7, 25), (CellColour{4, 7})) << s.screen_dump();  // back on Books
  EXPECT_FALSE(s.cursor_visible());
  s.send("q");
  EXPECT_EQ(s.wait_exit(), 0);
}
