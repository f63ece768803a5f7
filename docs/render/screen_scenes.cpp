/*
 * Builds the list of scenes from which the README pictures are drawn. Each scene writes its data
 * files to the console it is given, queues its keys, and then runs one of the real programs until
 * that asks for a key the script no longer has. The exception raised there is swallowed, which
 * leaves the screen as it stood at that wait. Files and keys must therefore be in place before the
 * program starts, and the last queued key decides what the picture shows.
 */
#include "screen_scenes.hpp"

#include "ports/keyboard.hpp"
#include "master.hpp"
#include "recadd.hpp"
#include "recsort.hpp"
#include "recview.hpp"

namespace rec::docs {
namespace {

// An address book of eight cards; code page 437 letters where the names
// have them (0x81 u-umlaut, 0x82 e-acute, 0x94 o-umlaut).
std::string address_book() {
  using rec::test::record_bytes;
  // A hex escape in a string takes in every hex digit after it. The letters that follow these
  // escapes (m, l and r) are not hex digits, so each escape ends where it should; a name with a to
  // f there would need its literal split.
  return record_bytes("Andersen, Karin", {"Karin", "Andersen", "Librarian", "Northport City Library", "555-0142",
                                          "555-0100", "", "555-0101", "k.andersen@example.org", "12 Harbour Road",
                                          "Northport", "1 Market Square", "Northport", "1994-03-02", "1994-04-15",
                                          "Lends us the slide projector"}) +
         record_bytes("Brennan, Tom", {"Tom", "Brennan", "", "", "555-0187", "", "", "", "tom@example.net",
                                       "7 Mill Lane"}) +
         record_bytes("Castillo, Rosa", {"Rosa Maria", "Castillo", "Dr.", "Eastside Clinic", "555-0123", "555-0190"}) +
         record_bytes("Dubois, Andr\x82",
                      {"Andr\x82", "Dubois", "Sales manager", "Dubois & Fils", "555-0164", "555-0111", "", "555-0112",
                       "andre@dubois.example", "3 Rue du Port", "Northport", "Harbour Trading Estate, Unit 9",
                       "Northport", "1994-05-20", "1994-06-01", "Wants the autumn catalogue"}) +
         record_bytes("Ekstr\x94m, Lars", {"Lars", "Ekstr\x94m", "", "Nordic Timber", "", "555-0175"}) +
         record_bytes("Fischer, Anna", {"Anna", "Fischer", "", "", "555-0139"}) +
         record_bytes("Gomez, Luis", {"Luis", "Gomez", "Treasurer", "Chess club", "555-0158"}) +
         record_bytes("M\x81ller, J\x81rgen", {"J\x81rgen", "M\x81ller", "", "", "555-0106"});
}

// The scenes share this start but not their files: each run has its own console, so each has to
// call it again.
void address_book_chosen(test::HeadlessConsole& hc) {
  hc.write_file("template.idx", "1\r\n");
  hc.write_file("QKaddr.dat", address_book());
}

template <typename Program>
void until_input_ends(Program&& program) {
  // Only the end of the script is caught. Any other exception passes out of the scene, so a
  // program that fails that way does not yield a picture.
  try {
    program();
  } catch (const InputEnded&) {
    // The script has run out where the program waits for the next key.
  }
}

}  // namespace

// The scene functions capture nothing, so the list stays valid after this returns, and no program
// runs until a scene's run is called.
std::vector<Scene> readme_scenes() {
  return {
      {"menu", "The menu: choose a template, then view, add or sort",
       [](test::HeadlessConsole& hc) {
         address_book_chosen(hc);
         hc.write_file("qkbook.dat", test::record_bytes("Moby Dick") + test::record_bytes("Emma") +
                                         test::record_bytes("Kim"));
         hc.write_file("qkcoins.dat", std::string(945 * 27, ' '));
         // No keys are queued, so the picture is the first screen at which the program waits for
         // one.
         until_input_ends([&] { run_master(hc.console); });
       }},
      {"keyword_list", "recview: the keyword list",
       [](test::HeadlessConsole& hc) {
         address_book_chosen(hc);
         hc.press_extended(scan::down).press_extended(scan::down);
         until_input_ends([&] { run_recview(hc.console); });
       }},
      {"key_help", "recview: F1 in the keyword list lists its keys",
       [](test::HeadlessConsole& hc) {
         address_book_chosen(hc);
         hc.press_extended(scan::down).press_extended(scan::down).press_extended(scan::f1);
         until_input_ends([&] { run_recview(hc.console); });
       }},
      {"find_prompt", "recview: finding a text with / in the keyword list",
       [](test::HeadlessConsole& hc) {
         address_book_chosen(hc);
         // The script stops at the last letter with no Enter, so the prompt is still being typed
         // into. The word occurs in one card, as Eastside Clinic.
         hc.press_extended(scan::down).type("/clinic");
         until_input_ends([&] { run_recview(hc.console); });
       }},
      {"record_view", "recview: the record view",
       [](test::HeadlessConsole& hc) {
         address_book_chosen(hc);
         hc.press_extended(scan::down).press_extended(scan::down).press_extended(scan::down).press(Key::plain(key::enter));
         until_input_ends([&] { run_recview(hc.console); });
       }},
      {"edit_form", "recview: editing the record in place",
       [](test::HeadlessConsole& hc) {
         address_book_chosen(hc);
         // These are the same four keys as in the record_view scene, so editing starts from the
         // screen pictured there.
         hc.press_extended(scan::down).press_extended(scan::down).press_extended(scan::down).press(Key::plain(key::enter));
         hc.type("E").press_extended(scan::down).press_extended(scan::down).press_extended(scan::down);
         // No key follows the added text, so the picture catches the form while it is still being
         // edited.
         hc.press_extended(scan::end).type(" Ltd.");
         until_input_ends([&] { run_recview(hc.console); });
       }},
      {"add_form", "recadd: a new record",
       [](test::HeadlessConsole& hc) {
         address_book_chosen(hc);
         // The number agrees with the eight cards of address_book; change both together.
         hc.write_file("QKaddr.idx", " 8 \r\n");
         hc.type("Nakamura, Yuki").press(Key::plain(key::enter)).type("Yuki").press(Key::plain(key::enter)).type("Nakamura");
         // The last field gets no Enter, unlike the three before it, so the run ends in that
         // field.
         hc.press(Key::plain(key::enter)).type("Translator");
         until_input_ends([&] { run_recadd(hc.console); });
       }},
      {"sort_notice", "recsort: the notice while it sorts",
       [](test::HeadlessConsole& hc) {
         address_book_chosen(hc);
         until_input_ends([&] { run_recsort(hc.console); });
       }},
      {"error_box", "The error box: here recadd without its counter file",
       [](test::HeadlessConsole& hc) {
         address_book_chosen(hc);
         // Compared with add_form, only QKaddr.idx and the keys are left out. Writing that file
         // here would take away the error this scene is meant to show.
         until_input_ends([&] { run_recadd(hc.console); });
       }},
  };
}

}  // namespace rec::docs
