// The real printer: files, devices and spooler commands, and their faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "device_printer.hpp"
#include "error.hpp"
#include "headless_console.hpp"
#include "recview.hpp"

using namespace rec;
using rec::test::failure_code;
using rec::test::HeadlessConsole;

namespace {

// Runs DevicePrinter against real files, devices, a pseudo-terminal and shell commands, and checks
// which bytes arrive and which fault code a failure gives. The tests go through open, send_line
// and close in that order, and expect the fault at the step where the system first reports it.
// Failing steps run inside a lambda given to failure_code, which yields the code to compare.
// HeadlessConsole supplies the directory in which files and spooler output are found again.
TEST(DevicePrinter, RegularFileIsAppendedToWithCrLf) {
  HeadlessConsole h;
  h.write_file("paper", "earlier job\r\n");
  DevicePrinter p((h.dir() / "paper").string());
  p.open();
  p.send_line("");
  // The length is given so that the NUL stays in the line; a plain literal would end after "a".
  p.send_line(std::string("KEYWORD: a\0b", 12));
  p.close();
  // 29 bytes: 13 of the earlier job, 2 for the empty line, 12 for the text and 2 for its CR LF.
  EXPECT_EQ(h.read_file("paper"), std::string("earlier job\r\n\r\nKEYWORD: a\0b\r\n", 29));
}

TEST(DevicePrinter, TargetComesFromTheEnvironment) {
  HeadlessConsole h;
  // The file has to exist first, because opening a printer does not create it.
  h.write_file("paper", "");
  ::setenv("RECVIEW_PRINTER", (h.dir() / "paper").c_str(), 1);
  DevicePrinter p;
  p.open();
  p.send_line("x");
  p.close();
  ::unsetenv("RECVIEW_PRINTER");
  EXPECT_EQ(h.read_file("paper"), "x\r\n");
}

TEST(DevicePrinter, PrinterThatCannotBeOpenedIsADeviceFault) {
  HeadlessConsole h;
  std::filesystem::create_directory(h.dir() / "a-directory");
  for (const std::string target : {"no-such-printer", "a-directory", "missing-dir/paper"}) {
    DevicePrinter p((h.dir() / target).string());
    EXPECT_EQ(failure_code([&] { p.open(); }), code::device_fault) << target;
  }
  EXPECT_FALSE(h.exists("no-such-printer")) << "a printer is never created";
}

TEST(DevicePrinter, RecviewShowsTheFaultAndStartsTheMenu) {
  for (const std::string target : {"no-such-printer", "|exit 1"}) {
    HeadlessConsole h;
    h.write_file("template.idx", "1\n");
    h.write_file("QKaddr.dat", test::record_bytes("Someone"));
    // A target that begins with "|" is a command and is passed as it stands; a file name needs its
    // directory.
    DevicePrinter printer(target[0] == '|' ? target : (h.dir() / target).string());
    Console console{h.screen, h.keys, h.sound, printer, h.handover, h.files};
    h.press(Key::plain(key::enter)).type("P").press(Key::plain(key::enter)).press(Key::plain(' '));
    run_recview(console);
    EXPECT_TRUE(h.shows(19, 19, "               DEVICE FAULT                   ", 10, 6)) << target;
    EXPECT_EQ(h.handover.master_starts, 1) << target;
  }
}

TEST(DevicePrinter, SpoolerTakesTheLinesOnItsInput) {
  HeadlessConsole h;
  DevicePrinter p("|cat > job.txt; echo request id is 7");
  p.open();
  for (int i = 0; i < 26; ++i) p.send_line("line " + std::to_string(i));
  p.close();
  std::string want;
  for (int i = 0; i < 26; ++i) want += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(h.read_file("job.txt"), want);
}

TEST(DevicePrinter, SpoolerThatFailsIsADeviceFault) {
  HeadlessConsole h;
  DevicePrinter p("|cat > job.txt; exit 3");
  p.open();
  p.send_line("all of it");
  // The exit status is known only once the command has ended, so the fault comes at close, after
  // the line has arrived.
  EXPECT_EQ(failure_code([&] { p.close(); }), code::device_fault);
  EXPECT_EQ(h.read_file("job.txt"), "all of it\r\n");

  DevicePrinter missing("|no-such-spooler-command");
  missing.open();
  // The shell itself starts, so open succeeds; the fault may surface in either call, depending on
  // how soon the shell ends.
  EXPECT_EQ(failure_code([&] {
              missing.send_line("x");
              missing.close();
            }),
            code::device_fault);
}

TEST(DevicePrinter, SpoolerThatQuitsEarlyIsADeviceFaultNotADeadProgram) {
  // Its reader gone, the pipe answers EPIPE; SIGPIPE must not end the process.
  DevicePrinter p("|exit 0");
  p.open();
  // 1000 of these lines make 4 MB, more than a pipe holds, so a write must meet the closed end
  // however late the shell exits.
  const std::string line(4000, 'x');
  const int code = failure_code([&] {
    for (int i = 0; i < 1000; ++i) p.send_line(line);
  });
  EXPECT_EQ(code, code::device_fault);
}

TEST(DevicePrinter, FullCharacterDeviceIsOutOfPaper) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  DevicePrinter p("/dev/full");
  p.open();
  EXPECT_EQ(failure_code([&] { p.send_line("x"); }), code::out_of_paper);
}

TEST(DevicePrinter, HungUpDeviceIsADeviceError) {
  // A terminal whose other side has gone answers every write with EIO.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  DevicePrinter p(::ptsname(master));
  // Opened while the master side still exists, so that the hang-up falls between open and the
  // first write.
  p.open();
  ::close(master);
  EXPECT_EQ(failure_code([&] { p.send_line("x"); }), code::device_error);
}

}  // namespace
