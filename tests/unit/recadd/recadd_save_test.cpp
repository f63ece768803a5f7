// Saving new records, as bytes on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "screen/message_box.hpp"
#include "recadd_fixture.hpp"

using namespace rec;
using namespace rec::test;

namespace {

struct SevenVendors : RecaddRun {
  SevenVendors() { setup("7\r\n", "QKvend.dat", entries(7), "QKvend.idx", " 7 \r\n"); }
};

}  // namespace

TEST(RecaddSave, OneRecordIsAppendedAndTheCounterAdvances) {
  SevenVendors run;
  const std::string keyword(25, 'K');  // full width, stored whole
  const std::string field(40, 'f');
  run.fill(keyword, field).keys("y").keys("n").run();

  ASSERT_TRUE(run.ending.has_value());
  EXPECT_TRUE(run.ending->start_master);
  EXPECT_EQ(run.h.handover.master_starts, 1);
  EXPECT_EQ(run.h.read_file("QKvend.dat"), entries(7) + record_bytes(keyword, {field}));
  EXPECT_EQ(run.h.read_file("QKvend.idx"), std::string("\x20\x38\x20\x0d\x0a"));
  EXPECT_FALSE(run.h.exists("QKvend.idx.new"));
  EXPECT_TRUE(run.h.shows(11, 22, "    NEXT RECORD ?", 0, 7));  // the last box, left on screen
}

// Another program appends while the form is open (a second form, an
// import): the number is chosen at the save, after the records there then.
TEST(RecaddSave, TheNumberIsChosenAtTheSaveAfterTheRecordsThereThen) {
  SevenVendors run;
  HookedKeys keys{run.h.keys};
  keys.hook = [&](const Key& k) {
    if (k != Key::plain('y')) return;
    run.h.write_file("QKvend.dat", entries(9));
    run.h.write_file("QKvend.idx", " 9 \r\n");
  };
  Console console = run.h.console;
  Console hooked{console.screen, keys, console.sound, console.printer, console.handover, console.files};
  run.fill("Mine").keys("y").keys("n").run_on(hooked);
  EXPECT_EQ(run.h.read_file("QKvend.dat"), entries(9) + record_bytes("Mine"));
  EXPECT_EQ(run.h.read_file("QKvend.idx"), " 10 \r\n");
}

// Record 32768 is refused (an overflow, in the error box) with nothing
// written: at once when the form would open on a full file, and at the save
// when another program filled it meanwhile.
TEST(RecaddSave, RecordNumber32768IsRefusedWithNothingWritten) {
  const auto fill_up = [](RecaddRun& run, std::uintmax_t records) {
    std::filesystem::resize_file(run.h.dir() / "QKvend.dat", records * kRecordSize);  // sparse: quick to make
  };
  for (const bool meanwhile : {false, true}) {
    SCOPED_TRACE(meanwhile ? "filled while the form was open" : "full when the form opens");
    RecaddRun run;
    run.setup("7\r\n", "QKvend.dat", "", "QKvend.idx", meanwhile ? " 32766 \r\n" : " 32767 \r\n");
    fill_up(run, meanwhile ? 32766 : 32767);
    HookedKeys keys{run.h.keys};
    keys.hook = [&](const Key& k) {
      if (meanwhile && k == Key::plain('y')) fill_up(run, 32767);
    };
    Console console = run.h.console;
    Console hooked{console.screen, keys, console.sound, console.printer, console.handover, console.files};
    if (meanwhile) run.fill("One too many").keys("y");
    run.keys("x").run_on(hooked);
    EXPECT_TRUE(run.error_box_says(kErrorHasOccured)) << run.h.row(19);
    EXPECT_EQ(std::filesystem::file_size(run.h.dir() / "QKvend.dat"), 32767u * kRecordSize);
    EXPECT_EQ(run.h.read_file("QKvend.idx"), meanwhile ? " 32766 \r\n" : " 32767 \r\n");
    EXPECT_EQ(run.h.handover.master_starts, 1);
  }
}

TEST(RecaddSave, TwoRecordsInOneRunLandOneAfterTheOther) {
  SevenVendors run;
  run.fill("First", "one").keys("y");
  run.keys("y");  // Yes: the next record
  run.fill("Second", "two").keys("Y");
  run.h.press(Key::plain(key::esc));  // Esc in the box is No
  run.run();

  EXPECT_EQ(run.h.handover.master_starts, 1);
  EXPECT_EQ(run.h.read_file("QKvend.dat"),
            entries(7) + record_bytes("First", {"one"}) + record_bytes("Second", {"two"}));
  EXPECT_EQ(run.h.read_file("QKvend.idx"), " 9 \r\n");
  // The second form started from a freshly cleared and redrawn screen.
  EXPECT_TRUE(run.h.shows(1, 56, "Second" + std::string(19, ' '), 0, 7));
  EXPECT_TRUE(run.h.shows(2, 41, "two" + std::string(37, ' '), 0, 7));
  EXPECT_TRUE(run.h.shows(25, 41, "             END OF FILE.               ", 1, 2));
}

TEST(RecaddSave, EnterInTheNextRecordBoxIsYes) {
  SevenVendors run;
  run.finish_form().keys("y");
  run.h.press(Key::plain(key::enter));
  run.finish_form().keys("y").keys("n");
  run.run();
  EXPECT_EQ(run.h.read_file("QKvend.dat"), entries(7) + blank_record() + blank_record());
  EXPECT_EQ(run.h.read_file("QKvend.idx"), " 9 \r\n");
}

TEST(RecaddSave, DecliningToSaveLeavesBothFilesAsTheyWere) {
  for (const char* answer : {"n", "N"}) {
    SCOPED_TRACE(answer);
    SevenVendors run;
    run.fill("Never saved", "typed").keys(answer).run();
    ASSERT_TRUE(run.ending.has_value());
    EXPECT_EQ(run.h.handover.master_starts, 1);
    EXPECT_EQ(run.h.read_file("QKvend.dat"), entries(7));
    EXPECT_EQ(run.h.read_file("QKvend.idx"), " 7 \r\n");
    EXPECT_FALSE(run.h.exists("QKvend.idx.new"));
  }
}

TEST(RecaddSave, AnEmptyFormIsSavedAsBlanks) {
  RecaddRun run;
  run.setup("11", "qkhome.dat", entries(11), "qkhome.idx", "11");
  run.finish_form().keys("y").keys("n").run();
  EXPECT_EQ(run.h.read_file("qkhome.dat"), entries(11) + blank_record());
  EXPECT_EQ(run.h.read_file("qkhome.idx"), std::string("\x20\x31\x32\x20\x0d\x0a"));
}

TEST(RecaddSave, EscLeavesTheFormWithTheTextsAsTyped) {
  SevenVendors run;
  run.h.type("Esc keyword");
  run.h.press(Key::plain(key::esc));
  run.keys("y").keys("n").run();
  EXPECT_EQ(run.h.read_file("QKvend.dat"), entries(7) + record_bytes("Esc keyword"));
}

TEST(RecaddSave, EveryOtherKeyAtTheSavePromptGivesOneToneAndAsksAgain) {
  SevenVendors run;
  run.finish_form();
  run.keys("x");
  run.h.press(Key::plain(key::enter));
  run.h.press(Key::plain(key::esc));
  run.h.press_extended(scan::up);   // an extended key reads as one 0
  run.h.press_extended(scan::shift_f6);         // Shift+F6
  run.h.press(Key::plain('1'));
  run.run();  // the script runs out while the prompt still waits

  EXPECT_FALSE(run.ending.has_value());
  EXPECT_EQ(run.h.sound.alerts(3), 6);
  EXPECT_EQ(run.h.sound.events.size(), 12u);
  EXPECT_TRUE(run.h.shows(16, 25, repeat(186, 1) + "  Save the record ? Y/N  " + repeat(186, 1), 4, 7));
  EXPECT_EQ(run.h.read_file("QKvend.dat"), entries(7));
  EXPECT_EQ(run.h.read_file("QKvend.idx"), " 7 \r\n");
}

TEST(RecaddSave, AWrongKeyThenYSaves) {
  SevenVendors run;
  run.finish_form();
  run.h.press_extended(scan::down);
  run.keys("Y").keys("n").run();
  EXPECT_EQ(run.h.sound.alerts(3), 1);
  EXPECT_EQ(run.h.read_file("QKvend.dat"), entries(7) + blank_record());
  EXPECT_EQ(run.h.read_file("QKvend.idx"), " 8 \r\n");
}
