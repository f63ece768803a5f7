// F1 on every screen that reads keys: a box of that screen's keys, closed by
// any key that then does nothing else, and the screen back cell for cell.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "headless_console.hpp"
#include "screen/key_help.hpp"
#include "master.hpp"
#include "recadd.hpp"
#include "recview.hpp"

using namespace rec;
using namespace rec::test;

namespace {

// Rows are searched one by one, so a text that runs on from one row to the next is not found.
bool shows_anywhere(const Screen& s, const std::string& text) {
  for (int r = 1; r <= Screen::kRows; ++r)
    if (s.text(r, 1, Screen::kColumns).find(text) != std::string::npos) return true;
  return false;
}

struct Case {
  const char* screen;
  std::function<void(HeadlessConsole&)> files;
  std::vector<Key> to_reach_it;
  // It must have an effect of its own on that screen, or a key passed on by the box would go
  // unnoticed.
  Key closing;  // a key that would act on the screen itself
  std::vector<std::string> listed;
  std::function<void(Console&)> run;
};

void run_recview_on(Console& c) { run_recview(c); }

void books(HeadlessConsole& h) {
  h.write_file("template.idx", "2\n");
  h.write_file("qkbook.dat", record_bytes("Alpha", {"one"}) + record_bytes("Beta", {"two"}));
}

}  // namespace

TEST(KeyHelp, F1ListsTheScreensKeysAndAnyKeyGivesTheScreenBack) {
  const Key enter = Key::plain(key::enter);
  const std::vector<Case> cases = {
      {"menu", [](HeadlessConsole&) {}, {}, Key::plain('q'), {"0 to 9", "Enter, V", "Home, PgUp", "Esc", "F1"},
       [](Console& c) { run_master(c); }},
      {"keyword list", books, {}, Key::plain(key::esc), {"A to Z, 0 to 9", "/, Ctrl+F", "Shift+F3", "PgDn", "End"},
       run_recview_on},
      {"record view", books, {enter}, Key::plain('p'), {"Esc", "E", "P", "Del, D"}, run_recview_on},
      {"field editor", books, {enter, Key::plain('e')}, Key::extended(scan::ctrl_f10),
       {"a character", "Backspace", "Left, Ctrl+S", "Ctrl+F6", "Ctrl+F10", "Ins"}, run_recview_on},
      {"recadd's form",
       [](HeadlessConsole& h) {
         h.write_file("template.idx", "1");
         h.write_file("QKaddr.dat", "");
         h.write_file("QKaddr.idx", "0");
       },
       {}, Key::plain(key::esc), {"Esc", "Enter", "Ctrl+F10"}, [](Console& c) { run_recadd(c); }},
  };
  for (const Case& c : cases) {
    HeadlessConsole h;
    c.files(h);
    for (const Key& k : c.to_reach_it) h.press(k);
    // The script is F1, the closing key and this one. Taking it gives a last look at the screen
    // after the box has closed.
    const Key probe = Key::extended(scan::f2);  // read once the box has gone; it does nothing anywhere
    h.press_extended(scan::f1).press(c.closing).press(probe);

    // The screen as each key is taken, before it acts.
    HookedKeys hooked(h.keys);
    std::vector<Screen> seen;
    std::vector<size_t> sounds;
    size_t taken = 0;
    hooked.hook = [&](const Key&) {
      // Keys that only lead to the screen are skipped. The next three give the screen before F1,
      // with the box up, and after it has closed; for the record view these are keys 2, 3 and 4.
      if (++taken > c.to_reach_it.size()) {
        seen.push_back(h.screen);
        sounds.push_back(h.sound.events.size());
      }
    };
    Console console = with_keyboard(h.console, hooked);
    // With all keys read, the screen must still be waiting for more. A closing key that ended the
    // program would let the run return without a throw.
    EXPECT_THROW(c.run(console), InputEnded) << c.screen << ": the closing key acted";
    // Stops the test here on a wrong count, because the three entries are used by index next.
    ASSERT_EQ(seen.size(), 3u) << c.screen;
    const Screen &before = seen[0], &help = seen[1], &after = seen[2];

    EXPECT_TRUE(shows_anywhere(help, " KEYS ")) << c.screen;
    EXPECT_TRUE(shows_anywhere(help, " ANY KEY CLOSES THIS BOX ")) << c.screen;
    // The two blanks after the name keep a short one such as E from matching the start of a longer
    // word.
    for (const std::string& name : c.listed) EXPECT_TRUE(shows_anywhere(help, name + "  ")) << c.screen << ": " << name;
    EXPECT_FALSE(help.cursor().visible) << c.screen;
    EXPECT_TRUE(after == before) << c.screen << ": the screen did not come back as it was";
    // The count is taken from F1 onwards, so sounds made on the way to the screen do not matter.
    EXPECT_EQ(sounds[2], sounds[0]) << c.screen << ": F1 or the closing key sounded";
  }
}

// Names follow the order of the keys, and a name already given is left out: Del, d and D give Del,
// D, since both letters are shown as the capital.
TEST(KeyHelp, NamesEachKeyOnceAsTheHelpShowsIt) {
  const struct {
    std::vector<Key> keys;
    const char* named;
  } cases[] = {
      {{Key::plain('e'), Key::plain('E')}, "E"},
      {{Key::extended(scan::del), Key::plain('d'), Key::plain('D')}, "Del, D"},
      {{Key::extended(scan::shift_f3)}, "Shift+F3"},
      {{Key::extended(scan::ctrl_f10), Key::extended(scan::ctrl_home)}, "Ctrl+F10, Ctrl+Home"},
      {{Key::plain(key::ctrl_f), Key::plain(key::backspace), Key::plain(key::esc)}, "Ctrl+F, Backspace, Esc"},
      {{Key::extended(scan::page_up), Key::extended(scan::f1)}, "PgUp, F1"},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_named(c.keys), c.named);
}
