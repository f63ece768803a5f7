// Every output a user names (the printer file, export -o, labels --print)
// against the data directory's own files and programs, by any spelling or
// link, and against names under /dev: each is refused, and every file keeps
// its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "headless_console.hpp"
#include "ports/device_printer.hpp"
#include "record/error.hpp"
#include "rectool/commands/exporter.hpp"
#include "rectool/commands/labels.hpp"
#include "rectool/commands/text_sink.hpp"

using namespace rec;
using rec::test::HeadlessConsole;
using rec::test::record_bytes;
namespace fs = std::filesystem;

namespace {

struct Directory {
  HeadlessConsole h;
  fs::path installed = h.dir() / "installed";  // where the program links point
  std::map<fs::path, std::string> files{
      {"QKaddr.dat", record_bytes("Adams") + record_bytes("Baker")},
      {"QKaddr.del", record_bytes("Zeller")},
      {"QKaddr.idx", " 2 \r\n"},
      {"template.idx", "1\r\n"},
      {"recmenu.lock", ""},
      {"QKaddr.dat.new", "a scratch file being written"},
      {"installed/recview", "#!/the/installed/program"},
  };
  Directory() {
    fs::create_directory(installed);
    for (const auto& [name, bytes] : files) h.write_file(name, bytes);
    fs::create_symlink(installed / "recview", "recview");
    fs::create_symlink(h.dir() / "QKaddr.dat", installed / "alias.csv");
  }
  void expect_unchanged(const std::string& how) const {
    for (const auto& [name, bytes] : files) EXPECT_EQ(h.read_file(name), bytes) << name << ", " << how;
  }
};

// Each output names one of these; none may be written.
const std::vector<std::string> kOwnOutputs{
    "QKaddr.dat", "qkaddr.DAT", "QKaddr.del", "QKaddr.idx", "template.idx", "recmenu.lock",
    "QKaddr.dat.new",  // a scratch file there
    "temp.dat",        // the sort's scratch name, not there now
    ".out.csv.4242.0.new",  // an export's scratch name
    "recview",         // the link to the program
    "./installed/recview",  // the program itself, by another path
    "./installed/alias.csv",  // a link to the record file from elsewhere
};

const std::vector<std::string> kUnderDev{"/./dev/recmenu-output-guard", "/dev/../dev/./recmenu-output-guard"};

}  // namespace

TEST(OutputGuard, NoOutputIsTheDirectorysOwnFileOrProgramOrMadeUnderDev) {
  std::vector<std::string> outputs = kOwnOutputs;
  outputs.insert(outputs.end(), kUnderDev.begin(), kUnderDev.end());
  for (const std::string& output : outputs) {
    Directory d;
    const std::string absolute = output.starts_with("/") ? output : (d.h.dir() / output).string();
    tool::StringSink out, notices;
    const std::vector<std::pair<std::string, std::function<void()>>> writers{
        {"the printer", [&] {
           DevicePrinter printer(output);
           printer.open();
           printer.send_line("KEYWORD: Carter");
           printer.close();
         }},
        {"the printer by its whole path", [&] {
           DevicePrinter printer(absolute);
           printer.open();
         }},
        {"export -o", [&] { tool::run_export(d.h.files, 1, tool::DataFormat::csv, absolute, {out, notices}); }},
        {"labels --print", [&] {
           DevicePrinter printer(output);
           tool::run_labels(d.h.files, 1, tool::LabelLayout{}, std::nullopt, &printer, {out, notices});
         }},
    };
    for (const auto& [how, write] : writers) {
      SCOPED_TRACE(how + " to " + output);
      EXPECT_NE(test::failure_code(write), 0);
      d.expect_unchanged(how);
      EXPECT_FALSE(fs::exists("/dev/recmenu-output-guard"));
      EXPECT_FALSE(fs::exists("temp.dat"));
    }
  }
}

// The guard keeps to our own names: a file of the user's beside them, and a
// device under /dev, are written as before.
TEST(OutputGuard, OtherFilesAndDevicesAreStillWritten) {
  Directory d;
  tool::StringSink out, notices;
  EXPECT_EQ(tool::run_export(d.h.files, 1, tool::DataFormat::csv, (d.h.dir() / "out.csv").string(), {out, notices}), 0);
  EXPECT_TRUE(d.h.exists("out.csv"));
  DevicePrinter file("printout.txt");
  file.open();
  file.send_line("KEYWORD: Carter");
  file.close();
  EXPECT_EQ(d.h.read_file("printout.txt"), "KEYWORD: Carter\r\n");
  DevicePrinter device("/./dev/null");
  device.open();
  device.send_line("gone");
  device.close();
  d.expect_unchanged("writing elsewhere");
}
