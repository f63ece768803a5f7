/*
 * Checks what happens between a failure and the user: a thrown exception becomes a code, the code
 * becomes a message, and the message is drawn in a box that waits for a key before master is
 * started. The tests take these steps one at a time and then together through run_trapped, with
 * the message box's buttons checked at the end. Each run has its own HeadlessConsole, and the keys
 * it will read are queued before the call under test.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "record/error.hpp"
#include "screen/error_trap.hpp"
#include "headless_console.hpp"
#include "screen/message_box.hpp"

using namespace rec;
using rec::test::HeadlessConsole;

TEST(ErrorTrap, TheBoxIsDrawnOverTheScreenWithItsToneAndKey) {
  HeadlessConsole h;
  h.screen.color(1, 3);
  h.screen.clear();
  h.press_extended(scan::down);  // an extended key is taken whole
  error_box(h.console, error_message(code::file_not_found, TrapStyle::standard));

  EXPECT_EQ(h.sound.events, (std::vector<test::RecordedSound::Event>{{400, 1}, {200, 1}}));
  EXPECT_TRUE(h.keys.keys.empty());
  // Both borders are 52 cells wide: 1 + 15 + 21 + 14 + 1 here and 1 + 12 + 27 + 11 + 1 below, so
  // the box covers columns 15 to 66. On row 19 the message takes columns 19 to 64.
  const std::string top = repeat(201, 1) + repeat(205, 15) + " We've got a problem " + repeat(205, 14) + repeat(187, 1);
  EXPECT_TRUE(h.shows(18, 15, top, 4, 7));
  EXPECT_TRUE(h.shows(19, 15, repeat(186, 1) + "   ", 4, 7));
  EXPECT_TRUE(h.shows(19, 19, "               FILE NOT FOUND                 ", 10, 6));
  EXPECT_TRUE(h.shows(19, 65, repeat(' ', 1) + repeat(186, 1), 4, 7));
  const std::string bottom = repeat(200, 1) + repeat(205, 12) + " Press any key to re-start " + repeat(205, 11) + repeat(188, 1);
  EXPECT_TRUE(h.shows(20, 15, bottom, 4, 7));
  // The screen under the box is left as it was.
  EXPECT_TRUE(h.shows(17, 1, std::string(80, ' '), 1, 3));
  EXPECT_TRUE(h.shows(19, 1, std::string(14, ' '), 1, 3));
  EXPECT_EQ(h.screen.row(), 20);
  EXPECT_EQ(h.screen.column(), 1);
}

TEST(ErrorTrap, MessagesByCode) {
  // The last three codes have no wording of their own and share the general message.
  const std::pair<int, const char*> cases[] = {
      {code::file_not_found, "               FILE NOT FOUND                 "},
      {code::out_of_memory, "               OUT OF MEMORY                  "},
      {code::illegal_function_call, "           ILLEGAL FUNCTION CALL              "},
      {code::out_of_range, "               OUT OF RANGE                   "},
      {code::device_fault, "               DEVICE FAULT                   "},
      {code::out_of_paper, "               OUT OF PAPER                   "},
      {code::device_error, "               DEVICE ERROR                   "},
      {code::disk_full, "             ERROR HAS OCCURED                "},
      {code::device_timeout, "             ERROR HAS OCCURED                "},
      {code::input_past_end, "             ERROR HAS OCCURED                "},
  };
  for (const auto& [c, text] : cases) {
    EXPECT_EQ(error_message(c, TrapStyle::standard), text) << c;
    // The message space in the box is 46 cells, so a text of another length would not meet the
    // right border.
    EXPECT_EQ(std::string(text).size(), 46u);
  }
  // The sort style starts this one message a column further right, with 12 leading blanks in place
  // of 11, and keeps the width.
  EXPECT_EQ(error_message(code::illegal_function_call, TrapStyle::sort), "            ILLEGAL FUNCTION CALL             ");
  EXPECT_EQ(error_message(code::file_not_found, TrapStyle::sort), error_message(code::file_not_found, TrapStyle::standard));
}

TEST(ErrorTrap, WhateverIsThrownBecomesACode) {
  // The exception is turned into a code inside the handler, where current_exception still refers
  // to it. A thrower that returns normally gives -1.
  const auto code_for = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return code_of(std::current_exception());
    }
    return -1;
  };
  EXPECT_EQ(code_for([] { throw std::bad_alloc(); }), code::out_of_memory);
  EXPECT_EQ(code_for([] { throw std::out_of_range("x"); }), code::out_of_range);
  EXPECT_EQ(code_for([] { throw std::invalid_argument("x"); }), code::illegal_function_call);
  EXPECT_EQ(code_for([] { fail_errno(ENOENT, "x"); }), code::file_not_found);
  EXPECT_EQ(code_for([] { fail_errno(EIO, "x"); }), code::device_error);
  // An int has no std::exception base, so no handler for that type can catch it.
  EXPECT_EQ(code_for([] { throw 42; }), code::internal);
}

TEST(ErrorTrap, AFailureShowsTheBoxThenStartsMaster) {
  HeadlessConsole h;
  h.type("x");
  // The body only throws, so the lambda has to name Ending as its return type; it would otherwise
  // be deduced as void.
  const Ending e = run_trapped(h.console, TrapStyle::standard, []() -> Ending { fail(code::device_fault, "printer"); });
  EXPECT_TRUE(e.start_master);
  EXPECT_EQ(h.handover.master_starts, 1);
  EXPECT_EQ(h.text(19, 19, 46), "               DEVICE FAULT                   ");
}

TEST(ErrorTrap, MasterThatCannotBeStartedGivesTheBoxThenThePlainReport) {
  for (const int err : {ENOENT, EACCES}) {  // missing, or there but not to be run: not found either way
    SCOPED_TRACE(err);
    HeadlessConsole h;
    // The action itself succeeds here and the start of master fails, so the trap has to handle an
    // error from its own last step. The single queued key answers the one box.
    h.handover.on_start = [err](const std::string& program) { fail_errno(err, "cannot start ./" + program); };
    h.type("x");
    const Ending e = run_trapped(h.console, TrapStyle::standard, [] { return Ending::master(); });
    EXPECT_EQ(h.text(19, 19, 46), "               FILE NOT FOUND                 ");
    ASSERT_EQ(h.handover.reports.size(), 1u);
    EXPECT_NE(h.handover.reports[0].find("master"), std::string::npos);
    EXPECT_FALSE(e.start_master);
    EXPECT_EQ(e.status, 1);
  }
}

TEST(MessageBox, ButtonsAndResults) {
  struct Case {
    Buttons set;
    std::vector<Key> keys;
    int result;
  };
  // The first button is chosen at the start, and Left from it wraps round to the last. Tab twice
  // comes back to OK. Letters answer at once in either case, and the unknown x is passed over.
  const Case cases[] = {
      {Buttons::ok_cancel, {Key::plain(key::enter)}, answer::ok},
      {Buttons::ok_cancel, {Key::extended(scan::right), Key::plain(key::enter)}, answer::cancel},
      {Buttons::ok_cancel, {Key::plain(key::tab), Key::plain(key::tab), Key::plain(key::enter)}, answer::ok},
      {Buttons::ok_cancel, {Key::plain(key::esc)}, answer::cancel},
      {Buttons::ok_cancel, {Key::plain('c')}, answer::cancel},
      {Buttons::yes_no, {Key::plain(key::enter)}, answer::yes},
      {Buttons::yes_no, {Key::plain('n')}, answer::no},
      {Buttons::yes_no, {Key::plain('x'), Key::plain('Y')}, answer::yes},
      {Buttons::yes_no, {Key::extended(scan::left), Key::plain(key::enter)}, answer::no},
      {Buttons::yes_no, {Key::plain(key::esc)}, answer::no},
  };
  for (const Case& c : cases) {
    HeadlessConsole h;
    for (const Key& k : c.keys) h.press(k);
    EXPECT_EQ(message_box(h.console, "    NEXT RECORD ?", c.set), c.result);
    EXPECT_TRUE(h.keys.keys.empty());
  }
  HeadlessConsole h;
  h.type("\r");
  message_box(h.console, " Is the printer ready ?", Buttons::ok_cancel);
  EXPECT_NE(h.row(11).find(" Is the printer ready ?"), std::string::npos);
  EXPECT_NE(h.row(13).find("< OK >"), std::string::npos);
  EXPECT_NE(h.row(13).find("< Cancel >"), std::string::npos);
}
