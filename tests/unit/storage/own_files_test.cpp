// No name in the data directory, link or scratch name, makes a program write
// a file that is not the one it means to write: the file a link points at,
// or one of the directory's own files taken for an export's output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "rectool/commands/exporter.hpp"
#include "rectool/commands/importer.hpp"
#include "record/error.hpp"
#include "headless_console.hpp"
#include "program_launch.hpp"
#include "recsort.hpp"
#include "rectool/commands/text_sink.hpp"

using namespace rec;
using rec::test::HeadlessConsole;
using rec::test::record_bytes;
namespace fs = std::filesystem;

namespace {

const std::string kBooks = record_bytes("b") + record_bytes("a");

struct Setting {
  HeadlessConsole h;
  fs::path outside = fs::temp_directory_path() / ("recmenu-outside-" + std::to_string(::getpid()));
  Setting() {
    fs::create_directories(outside);
    h.write_file("template.idx", "2\r\n");
    h.write_file("qkbook.dat", kBooks);
    h.write_file("QKBook.idx", " 2 \r\n");
    h.write_file(outside / "precious.txt", "keep me");
    h.write_file(outside / "in.csv", "record,keyword" + std::string(23, ',') + "\r\n1,c" + std::string(23, ',') + "\r\n");
  }
  ~Setting() { fs::remove_all(outside); }
  std::string failure;  // the last command's
  int tool(const std::function<int(tool::Streams)>& command) {
    tool::StringSink out, notices;
    try {
      return command(tool::Streams{out, notices});
    } catch (const Failure& f) {
      failure = f.what();
      return -1;
    }
  }
  int export_to(const std::string& path) {
    return tool([&](tool::Streams s) { return tool::run_export(h.files, 2, tool::DataFormat::csv, path, s); });
  }
};

}  // namespace

TEST(OwnFiles, NoLinkOrNameMakesAProgramWriteAFileItDoesNotMean) {
  enum class Guarded { outside, records, counter, index };
  struct Case {
    const char* what;
    std::function<void(Setting&)> plant;  // the link or name set up first
    std::function<void(Setting&)> act;
    Guarded guarded;  // the file whose bytes must stay as they were
  };
  const auto link_to_outside = [](const char* name) {
    return [name](Setting& s) { fs::create_symlink(s.outside / "precious.txt", s.h.dir() / name); };
  };
  const auto export_to = [](const std::string& path) {
    return [path](Setting& s) { EXPECT_EQ(s.export_to(path), -1) << "not refused: " << path; };
  };
  const auto none = [](Setting&) {};
  const Case cases[] = {
      // Scratch names planted as links to a file elsewhere.
      {"temp.dat, sorting", link_to_outside("temp.dat"), [](Setting& s) { run_recsort(s.h.console); }, Guarded::outside},
      {"qkbook.dat.new, importing", link_to_outside("qkbook.dat.new"),
       [](Setting& s) {
         s.tool([&](tool::Streams t) {
           const std::string in = (s.outside / "in.csv").string();
           return tool::run_import(s.h.files, 2, std::nullopt, in, in, t);
         });
         EXPECT_EQ(s.h.read_file("qkbook.dat"), kBooks + record_bytes("c"));
       },
       Guarded::outside},
      {"QKBook.idx.new, the counter of an import", link_to_outside("QKBook.idx.new"),
       [](Setting& s) {
         s.tool([&](tool::Streams t) {
           const std::string in = (s.outside / "in.csv").string();
           return tool::run_import(s.h.files, 2, std::nullopt, in, in, t);
         });
         EXPECT_EQ(s.h.read_file("QKBook.idx"), " 3 \r\n");
       },
       Guarded::outside},
      {"template.idx.new, the menu", link_to_outside("template.idx.new"),
       [](Setting& s) {
         EXPECT_FALSE(launch(s.h.console, *find_template(7), Action::view));
         EXPECT_EQ(s.h.read_file("template.idx"), "7\r\n");
       },
       Guarded::outside},
      // An export's output that is one of the directory's own files.
      {"-o a symbolic link to the record file",
       [](Setting& s) { fs::create_symlink(s.h.dir() / "qkbook.dat", s.outside / "alias.csv"); },
       [](Setting& s) { EXPECT_EQ(s.export_to((s.outside / "alias.csv").string()), -1); }, Guarded::records},
      {"-o a hard link to the record file", [](Setting&) { fs::create_hard_link("qkbook.dat", "alias.csv"); },
       export_to("alias.csv"), Guarded::records},
      {"-o another template's record file", [](Setting& s) { s.h.write_file("QKVEND.DAT", kBooks); },
       [](Setting& s) {
         EXPECT_EQ(s.export_to("qkvend.dat"), -1);
         EXPECT_EQ(s.h.read_file("QKVEND.DAT"), kBooks);
       },
       Guarded::records},
      {"-o the counter file", none, export_to("QKBook.idx"), Guarded::counter},
      {"-o beside a file of the user's named as the output with .new",
       [](Setting& s) { s.h.write_file("out.csv.new", "keep me too"); },
       [](Setting& s) {
         EXPECT_EQ(s.export_to("out.csv"), 0) << s.failure;
         EXPECT_EQ(s.h.read_file("out.csv.new"), "keep me too");
       },
       Guarded::records},
      {"-o template.idx by another path", none,
       [](Setting& s) { EXPECT_EQ(s.export_to((s.h.dir() / "." / "TEMPLATE.IDX").string()), -1); }, Guarded::index},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setting s;
    c.plant(s);
    c.act(s);
    switch (c.guarded) {
      case Guarded::outside: EXPECT_EQ(s.h.read_file(s.outside / "precious.txt"), "keep me"); break;
      case Guarded::records: EXPECT_EQ(s.h.read_file("qkbook.dat"), kBooks); break;
      case Guarded::counter: EXPECT_EQ(s.h.read_file("QKBook.idx"), " 2 \r\n"); break;
      case Guarded::index: EXPECT_EQ(s.h.read_file("template.idx"), "2\r\n"); break;
    }
  }
}

// A record or counter file the user made a link, or gave a mode of their
// own, is still that after the programs have replaced it.
TEST(OwnFiles, ReplacedFilesKeepTheirModeAndStayLinks) {
  Setting s;
  fs::rename(s.h.dir() / "qkbook.dat", s.outside / "books.dat");
  fs::create_symlink(s.outside / "books.dat", s.h.dir() / "qkbook.dat");
  ::chmod((s.outside / "books.dat").c_str(), 0600);
  ::chmod("QKBook.idx", 0640);
  run_recsort(s.h.console);
  EXPECT_EQ(s.h.read_file(s.outside / "books.dat"), record_bytes("a") + record_bytes("b"));
  s.tool([&](tool::Streams t) {
    const std::string in = (s.outside / "in.csv").string();
    return tool::run_import(s.h.files, 2, std::nullopt, in, in, t);
  });
  EXPECT_EQ(s.h.read_file(s.outside / "books.dat"), record_bytes("a") + record_bytes("b") + record_bytes("c"));
  EXPECT_TRUE(fs::is_symlink(s.h.dir() / "qkbook.dat"));
  EXPECT_EQ(fs::status(s.outside / "books.dat").permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(s.h.dir() / "QKBook.idx").permissions(), fs::perms(0640));
  EXPECT_EQ(s.h.read_file("QKBook.idx"), " 3 \r\n");
  // A device is written to, never replaced (as root, a rename would replace it).
  EXPECT_EQ(s.export_to("/dev/null"), 0) << s.failure;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // Nothing of ours left beside the file the link points at.
  EXPECT_EQ(std::distance(fs::directory_iterator(s.outside), {}), 3);  // books.dat, precious.txt, in.csv
}
