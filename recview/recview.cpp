/*
 * Runs the keyword list and the record view in turn under the error trap, with one Browser
 * carrying the selection between them. Leaving the list blanks the screen first; both ways out
 * start the menu.
 */
#include "recview.hpp"

#include "browser.hpp"
#include "keyword_list.hpp"
#include "screen/palette.hpp"
#include "record_view.hpp"

namespace rec {

Ending run_recview(Console& console) {
  Browser browser;
  browser.colours = EditorColours{0, 7, 0, 7};
  return run_trapped(console, TrapStyle::standard, [&] {
    for (;;) {
      console.screen.color(palette::list_ground);
      if (run_keyword_list(console, browser) == ListChoice::leave) {
        console.screen.color(palette::plain);
        console.screen.clear();
        return Ending::master();
      }
      if (run_record_view(console, browser) == ViewExit::start_master) return Ending::master();
    }
  });
}

}  // namespace rec
