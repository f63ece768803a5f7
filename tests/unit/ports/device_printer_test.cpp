// The real printer: files, devices and spooler commands, and their faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "ports/device_printer.hpp"
#include "record/error.hpp"
#include "headless_console.hpp"
#include "recview.hpp"

using namespace rec;
using rec::test::failure_code;
using rec::test::HeadlessConsole;

namespace {

// An existing file keeps its content and a missing one is created, so the same job runs against
// both. The second line carries a NUL and is built with an explicit length of 12, because a plain
// literal would stop at the NUL.
TEST(DevicePrinter, RegularFileIsAppendedToWithCrLfAndCreatedWhenMissing) {
  HeadlessConsole h;
  h.write_file("paper", "earlier job\r\n");
  for (const std::string name : {"paper", "new-paper"}) {
    DevicePrinter p((h.dir() / name).string());
    p.open();
    p.send_line("");
    p.send_line(std::string("KEYWORD: a\0b", 12));
    p.close();
  }
  // 29 bytes: 13 of the earlier job with its CR LF, 2 for the empty line, then 12 of text and 2 of
  // line end. The new file lacks the first 13, which leaves 16.
  EXPECT_EQ(h.read_file("paper"), std::string("earlier job\r\n\r\nKEYWORD: a\0b\r\n", 29));
  EXPECT_EQ(h.read_file("new-paper"), std::string("\r\nKEYWORD: a\0b\r\n", 16));
}

TEST(DevicePrinter, TargetComesFromTheEnvironment) {
  HeadlessConsole h;
  h.write_file("paper", "");
  ::setenv("RECVIEW_PRINTER", (h.dir() / "paper").c_str(), 1);
  DevicePrinter p;
  p.open();
  p.send_line("x");
  p.close();
  ::unsetenv("RECVIEW_PRINTER");
  EXPECT_EQ(h.read_file("paper"), "x\r\n");
}

// Case does not matter and the hyphen may be missing, but the rest of the name must match: UTF-16
// falls back to code page 437 just as an unset or empty variable does.
TEST(DevicePrinter, CharsetComesFromTheEnvironmentAndIsCodePage437Otherwise) {
  const struct {
    const char* setting;  // nullptr: unset
    PrinterCharset charset;
  } cases[] = {
      {"UTF-8", PrinterCharset::utf8}, {"utf8", PrinterCharset::utf8},   {"Utf-8", PrinterCharset::utf8},
      {nullptr, PrinterCharset::cp437}, {"", PrinterCharset::cp437},     {"CP437", PrinterCharset::cp437},
      {"latin1", PrinterCharset::cp437}, {"UTF-16", PrinterCharset::cp437},
  };
  for (const auto& c : cases) {
    if (c.setting) ::setenv("RECVIEW_PRINTER_CHARSET", c.setting, 1);
    else ::unsetenv("RECVIEW_PRINTER_CHARSET");
    EXPECT_EQ(DevicePrinter().charset(), c.charset) << (c.setting ? c.setting : "unset");
    // Built while the variable is still set, so a UTF-8 setting is shown to have no effect on a
    // printer given its target in code.
    EXPECT_EQ(DevicePrinter("/dev/null").charset(), PrinterCharset::cp437) << "a fixed target keeps its own";
  }
  ::unsetenv("RECVIEW_PRINTER_CHARSET");
}

TEST(DevicePrinter, RecviewPrintsAFileInUtf8WhenTold) {
  HeadlessConsole h;
  h.write_file("template.idx", "2\n");
  // The literal is split after \xa4 because a hex escape takes every hex digit that follows, and
  // the e of "ez" would become part of it.
  h.write_file("qkbook.dat", rec::test::record_bytes("N\xa3\xa4" "ez", {"\x0c"}));
  ::setenv("RECVIEW_PRINTER", (h.dir() / "paper").c_str(), 1);
  ::setenv("RECVIEW_PRINTER_CHARSET", "UTF-8", 1);
  // Both variables are set before the printer is built and stay set until the run is over.
  DevicePrinter printer;
  Console console{h.screen, h.keys, h.sound, printer, h.handover, h.files};
  h.press(Key::plain(key::enter)).type("P").press(Key::plain(key::enter));
  run_recview(console);
  ::unsetenv("RECVIEW_PRINTER");
  ::unsetenv("RECVIEW_PRINTER_CHARSET");
  const std::string paper = h.read_file("paper");
  // rfind with position 0 is a prefix test. Bytes A3 and A4 are ú and ñ in code page 437, so the
  // paper holds their UTF-8 forms.
  EXPECT_EQ(paper.rfind("\r\n\r\nKEYWORD: N\u00FA\u00F1ez   ", 0), 0u) << paper;
  // Padding counts characters, not bytes: the sign for 0C takes three bytes in UTF-8 but one
  // column, followed by 39 spaces to fill 40.
  EXPECT_NE(paper.find("\r\n\u2640" + std::string(39, ' ') + "\r\n"), std::string::npos);
}

TEST(DevicePrinter, PrinterThatCannotBeOpenedIsADeviceFault) {
  HeadlessConsole h;
  std::filesystem::create_directory(h.dir() / "a-directory");
  const std::string in_dev = "/dev/recmenu-no-such-printer";
  // Three ways for an open to fail: the target is a directory, its parent directory is missing, or
  // it is a name under /dev that does not exist. The last must not be created the way a missing
  // regular file is.
  for (const std::string& target : {(h.dir() / "a-directory").string(), (h.dir() / "missing-dir/paper").string(), in_dev}) {
    DevicePrinter p(target);
    EXPECT_EQ(failure_code([&] { p.open(); }), code::device_fault) << target;
  }
  EXPECT_FALSE(std::filesystem::exists(in_dev)) << "a missing device is never made a file";
}

// Printing that stalls is a time-out, and a print command left running is
// ended with whatever it started. The time-outs are short here.
constexpr PrintTimeouts kShort{std::chrono::milliseconds(200), std::chrono::milliseconds(200)};

// Whether the command's process group is gone (its leader wrote its id to
// the file, unless it was ended before it got so far).
bool group_ended(const HeadlessConsole& h, const std::string& pid_file) {
  const std::string id = h.exists(pid_file) ? h.read_file(pid_file) : "";
  // No id means the command was ended before its echo ran, which leaves no group to look for and
  // counts as gone.
  if (id.empty()) return true;
  // Signal 0 delivers nothing and only checks for existence, and a negative id addresses the whole
  // group. Only ESRCH proves that nobody is left; another error, such as EPERM, would mean that a
  // process is still there.
  return ::kill(-static_cast<pid_t>(std::stol(id)), 0) < 0 && errno == ESRCH;
}

TEST(DevicePrinter, StalledPrintingIsATimeOutAndEndsTheCommand) {
  HeadlessConsole h;
  const std::string fifo = (h.dir() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string page(1 << 20, 'x');  // more than any pipe holds
  struct Case {
    const char* what;
    std::string target;
    std::string line;
    const char* pid_file;  // the command's process group, to see that it was ended
  };
  // Each case stalls at a different step: a FIFO without a reader, a pipe that fills because
  // nobody empties it, and a command that takes all its input but does not exit. The shell writes
  // its own id with $$, and exec keeps that id for the sleep.
  const Case cases[] = {
      {"a FIFO nobody reads", fifo, "x", nullptr},
      {"a command that never reads", "|echo $$ > reader.pid; exec sleep 60", page, "reader.pid"},
      {"a command that never ends", "|echo $$ > ender.pid; cat > /dev/null; exec sleep 60", "x", "ender.pid"},
  };
  for (const Case& c : cases) {
    DevicePrinter p(c.target, kShort);
    // All three calls sit in one lambda because the step that times out differs from case to case.
    EXPECT_EQ(failure_code([&] {
                p.open();
                p.send_line(c.line);
                p.close();
              }),
              code::device_timeout)
        << c.what;
    if (c.pid_file) {
      EXPECT_TRUE(group_ended(h, c.pid_file)) << c.what;
    }
  }

  // A FIFO whose reader has stopped reading: the writes stall.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  DevicePrinter p(fifo, kShort);
  // The read end is already open, so this succeeds where the first case could not. Nothing is ever
  // read from it, so the 1 MiB page fills the FIFO and the write stalls. The reader must stay open
  // until then, or the write would meet a broken pipe instead.
  p.open();
  EXPECT_EQ(failure_code([&] { p.send_line(page); }), code::device_timeout);
  ::close(reader);
}

TEST(DevicePrinter, RecviewShowsTheFaultAndStartsTheMenu) {
  const std::string fault = "               DEVICE FAULT                   ";
  const std::string general = "             ERROR HAS OCCURED                ";
  struct Case {
    std::string target;  // a name in the data directory, or a command
    std::string message;
  };
  // The first two targets fail outright and show the device fault; the last two only stall, and a
  // time-out shows the general message.
  for (const Case& c : {Case{"missing-dir/printer", fault}, Case{"|exit 1", fault}, Case{"fifo", general},
                        Case{"|cat > /dev/null; exec sleep 60", general}}) {
    HeadlessConsole h;
    h.write_file("template.idx", "1\n");
    h.write_file("QKaddr.dat", test::record_bytes("Someone"));
    ASSERT_EQ(::mkfifo((h.dir() / "fifo").c_str(), 0600), 0);
    DevicePrinter printer(c.target[0] == '|' ? c.target : (h.dir() / c.target).string(), kShort);
    Console console{h.screen, h.keys, h.sound, printer, h.handover, h.files};
    // Enter, P and Enter start the printing; the space is there for the error box that follows.
    h.press(Key::plain(key::enter)).type("P").press(Key::plain(key::enter)).press(Key::plain(' '));
    run_recview(console);
    EXPECT_TRUE(h.shows(19, 19, c.message, 10, 6)) << c.target;
    // A printer fault must not strand the user: the menu is started once, whichever way the
    // printing failed.
    EXPECT_EQ(h.handover.master_starts, 1) << c.target;
  }
}

TEST(DevicePrinter, SpoolerTakesTheLinesOnItsInput) {
  HeadlessConsole h;
  // What the spooler prints itself, here a request id, must not disturb the job.
  DevicePrinter p("|cat > job.txt; echo request id is 7");
  p.open();
  for (int i = 0; i < 26; ++i) p.send_line("line " + std::to_string(i));
  p.close();
  std::string want;
  for (int i = 0; i < 26; ++i) want += "line " + std::to_string(i) + "\r\n";
  // Reading the file right after close works only because close waits for the command to finish.
  EXPECT_EQ(h.read_file("job.txt"), want);
}

TEST(DevicePrinter, SpoolerThatFailsIsADeviceFault) {
  HeadlessConsole h;
  DevicePrinter p("|cat > job.txt; exit 3");
  p.open();
  p.send_line("all of it");
  // The command takes its whole input before it exits with 3, so the failure can only be seen in
  // its exit status, at close.
  EXPECT_EQ(failure_code([&] { p.close(); }), code::device_fault);
  EXPECT_EQ(h.read_file("job.txt"), "all of it\r\n");

  DevicePrinter missing("|no-such-spooler-command");
  // Opening succeeds because the shell itself starts. The unknown command shows up later, as a
  // broken pipe in send_line or as an exit status in close, so both calls are inside the check.
  missing.open();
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
  const std::string line(4000, 'x');
  const int code = failure_code([&] {
    // Early lines may still fit into the pipe, so one write proves nothing. A thousand lines of
    // 4002 bytes, about 4 MB, exceed its capacity and force a write to fail.
    for (int i = 0; i < 1000; ++i) p.send_line(line);
  });
  // The local variable does not hide the other code here, since a name before :: is looked up
  // among namespaces and types only.
  EXPECT_EQ(code, code::device_fault);
}

TEST(DevicePrinter, FullCharacterDeviceIsOutOfPaper) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  DevicePrinter p("/dev/full");
  p.open();
  // /dev/full opens normally and answers each write with ENOSPC, which the printer reports as
  // being out of paper.
  EXPECT_EQ(failure_code([&] { p.send_line("x"); }), code::out_of_paper);
}

TEST(DevicePrinter, HungUpDeviceIsADeviceError) {
  // A terminal whose other side has gone answers every write with EIO.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // Access must be granted and the lock released before the terminal's other side can be opened by
  // name.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  DevicePrinter p(::ptsname(master));
  // Opened while the master still exists, so that the hang-up strikes the write and not the open.
  p.open();
  ::close(master);
  EXPECT_EQ(failure_code([&] { p.send_line("x"); }), code::device_error);
}

}  // namespace
