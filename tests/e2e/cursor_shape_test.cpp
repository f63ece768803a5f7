// The cursor shape the field editor sets (insert or overwrite) is given back
// as the terminal's own at every ending of a program.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

// These are DECSCUSR sequences: 2 asks for a steady block, 4 for a steady underline and 0 for the
// terminal's own default.
constexpr std::string_view kInsertShape = "\x1b[2 q", kOverwriteShape = "\x1b[4 q", kDefaultShape = "\x1b[0 q";

// True when the last shape the program sent is the terminal's default.
bool shape_given_back(const std::string& transcript) {
  // Order in the transcript decides: insert, overwrite, reset passes, while insert, reset, insert
  // fails because a set shape comes after the last reset.
  const size_t reset = transcript.rfind(kDefaultShape);
  // A transcript with no reset at all counts as not given back.
  if (reset == std::string::npos) return false;
  for (std::string_view shape : {kInsertShape, kOverwriteShape})
    if (const size_t set = transcript.rfind(shape); set != std::string::npos && set > reset) return false;
  return true;
}

// A record is 945 bytes, so "pear" is followed by 941 spaces.
std::string record(const std::string& keyword) {
  std::string r = keyword;
  r.resize(945, ' ');
  return r;
}

// Vendors with one record, ready for recadd.
void vendor_files(const DataDir& dir) {
  dir.write("template.idx", "7\r\n");
  dir.write("QKvend.dat", record("pear"));
  // The count here has to agree with the single record in QKvend.dat.
  dir.write("QKvend.idx", " 1 \r\n");
}

}  // namespace

TEST(CursorShape, EveryEndingGivesTheDefaultShapeBack) {
  // Each row ends a running recadd in its own way; end gets the session once insert mode is on.
  struct Ending {
    const char* name;
    // 945 is the exact size of the data file that vendor_files writes, so under that limit a
    // second record has no room and the save fails.
    long long file_size_limit;
    std::function<void(PtySession&, const DataDir&)> end;
  };
  const Ending endings[] = {
      {"declining to save, to the menu", -1,
       [](PtySession& s, const DataDir& dir) {
         s.send(keys::esc);
         ASSERT_TRUE(s.wait_for("Y/N")) << s.screen_dump();
         s.send("n");
         EXPECT_TRUE(dir.wait_for_master());
       }},
      {"a failed save: the error box, then the menu", 945,
       [](PtySession& s, const DataDir& dir) {
         s.send(keys::ctrl_f10);
         ASSERT_TRUE(s.wait_for("Y/N")) << s.screen_dump();
         s.send("y");
         ASSERT_TRUE(s.wait_for("ERROR HAS OCCURED")) << s.screen_dump();
         s.send(" ");
         EXPECT_TRUE(dir.wait_for_master());
       }},
      {"no menu to start: the plain report", -1,
       [](PtySession& s, const DataDir& dir) {
         // With master gone, declining to save leads to an error box and then to a plain message,
         // and the exit status is 1.
         dir.remove_master();
         s.send(keys::esc);
         ASSERT_TRUE(s.wait_for("Y/N")) << s.screen_dump();
         s.send("n");
         ASSERT_TRUE(s.wait_for("FILE NOT FOUND")) << s.screen_dump();
         s.send(" ");
         ASSERT_TRUE(s.wait_for("Press any key.")) << s.screen_dump();
         s.send(" ");
         EXPECT_EQ(s.wait_exit(), 1);
       }},
      {"SIGTERM", -1, [](PtySession& s, const DataDir&) {
         s.signal(SIGTERM);
         EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
       }},
      {"SIGHUP", -1, [](PtySession& s, const DataDir&) {
         s.signal(SIGHUP);
         EXPECT_EQ(s.wait_exit(), 128 + SIGHUP);
       }},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    // A fresh directory for each ending keeps a removed master or a changed data file from
    // reaching the next one.
    DataDir dir;
    vendor_files(dir);
    StartOptions options;
    options.file_size_limit = e.file_size_limit;
    PtySession s(dir.path(), "recadd", options);
    ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump();
    s.send(keys::insert);
    s.send("x");
    // Without this wait an ending could pass although the insert shape had never been set.
    ASSERT_TRUE(s.wait_until([&] { return s.transcript().find(kInsertShape) != std::string::npos; }))
        << "insert mode shows its shape";
    e.end(s, dir);
    // An ASSERT that fails inside end leaves just that lambda, so this check still runs. It polls
    // because the last output may arrive after end has returned.
    EXPECT_TRUE(s.wait_until([&] { return shape_given_back(s.transcript()); }));
  }
}

// The console has shapes of its own, and its "show the cursor" is also its
// default shape: after the too-small notice hid the cursor, insert mode is
// shown again.
TEST(CursorShape, TheLinuxConsoleGetsItsOwnShapesAndReset) {
  DataDir dir;
  vendor_files(dir);
  PtySession s(dir.path(), "recadd", {"TERM=linux"});
  ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump();
  s.send(keys::insert);
  // On the Linux console ESC [ ? 4 c sets a half-height cursor and ESC [ ? 0 c the default one.
  ASSERT_TRUE(s.wait_until([&] { return s.transcript().find("\x1b[?4c") != std::string::npos; }));
  // 20 rows by 70 columns is below the 25 by 80 restored afterwards, which brings up the notice.
  s.resize(20, 70);
  ASSERT_TRUE(s.wait_for("Ctrl+C")) << s.screen_dump();
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_for("END OF FILE.")) << s.screen_dump();
  // The redraw has to be finished before positions are taken, or rfind could still find the shape
  // sent before the notice.
  s.settle();
  const size_t insert = s.transcript().rfind("\x1b[?4c");
  EXPECT_GT(insert, s.transcript().rfind("\x1b[?0c")) << "insert mode's shape after the cursor was shown again";

  s.signal(SIGTERM);
  EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
  const size_t reset = s.transcript().rfind("\x1b[?0c");
  // npos is larger than every position, so a missing reset must be ruled out before the
  // comparison.
  EXPECT_TRUE(reset != std::string::npos && reset > insert);
}
