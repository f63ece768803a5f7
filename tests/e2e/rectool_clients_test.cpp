// rectool's files in the hands of the programs people already use: khard
// and sqlite3 from Debian's packages, each with settings of its own in the
// test's directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rectool_binary.hpp"
#include "record/record.hpp"

namespace fs = std::filesystem;
using rec::e2e::RectoolBinary;
using rec::e2e::slurp;
using rec::e2e::spill;
using rec::e2e::ToolRun;

namespace {

// A record of the address book: the keyword, then field k at fields[k - 1].
std::string address_card(const std::string& keyword, const std::vector<std::string>& fields) {
  std::string r(rec::kRecordSize, ' ');
  r.replace(0, keyword.size(), keyword);
  for (size_t k = 0; k < fields.size(); ++k)
    r.replace(static_cast<size_t>(rec::Record::slot_offset(static_cast<int>(k) + 1)), fields[k].size(), fields[k]);
  return r;
}

// The lines of a listing, in no order: khard sorts by the locale's collation.
std::multiset<std::string> lines_of(const std::string& text) {
  std::multiset<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

class RectoolClients : public RectoolBinary {
 protected:
  // khard with an address book at vdir and nothing else of the user's.
  ToolRun khard(std::vector<std::string> args) {
    const fs::path config = dir / ".config" / "khard" / "khard.conf";
    if (!fs::exists(config)) {
      fs::create_directories(config.parent_path());
      spill(config, "[addressbooks]\n[[recmenu]]\npath = " + (dir / "vdir").string() +
                        "\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n");
    }
    args.insert(args.begin(), {"-c", config.string()});
    return client("/usr/bin/khard", args);
  }
};

TEST_F(RectoolClients, KhardListsEveryCardOfAVdirExportWithItsTelephonesAndEmail) {
  spill(dir / "QKaddr.dat",
        address_card("Lee, Ann", {"Ann", "Lee", "", "", "111", "222", "", "", "ann@example.org"}) +
            address_card("M\x81ller", {"J\x81rgen", "M\x81ller", "", "", "+49 30 1", "", "", "", "j@example.de"}) +
            address_card("Smith", {"Bob", "Smith", "", "", "", "333"}) + address_card("Smith", {"Carol", "Smith"}));
  const ToolRun exported = rectool({"-t", "1", "export", "--vdir", "vdir"});
  ASSERT_EQ(exported.status, 0) << exported.err;

  const ToolRun listed = khard({"list", "--parsable"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(lines_of(listed.out), (std::multiset<std::string>{"recmenu-1-Lee_2C_20Ann\tAnn Lee\trecmenu",
                                                              "recmenu-1-M_81ller\tJ\u00fcrgen M\u00fcller\trecmenu",
                                                              "recmenu-1-Smith\tBob Smith\trecmenu",
                                                              "recmenu-1-Smith-2\tCarol Smith\trecmenu"}));
  EXPECT_EQ(listed.err.find("UID"), std::string::npos) << listed.err;
  const ToolRun phones = khard({"phone", "--parsable"});
  EXPECT_EQ(lines_of(phones.out), (std::multiset<std::string>{"111\tAnn Lee\thome, voice", "222\tAnn Lee\twork, voice",
                                                              "+49 30 1\tJ\u00fcrgen M\u00fcller\thome, voice",
                                                              "333\tBob Smith\twork, voice"}));
  const ToolRun emails = khard({"email", "--parsable"});
  EXPECT_NE(emails.out.find("ann@example.org\tAnn Lee\t"), std::string::npos) << emails.out;
  EXPECT_NE(emails.out.find("j@example.de\tJ\u00fcrgen M\u00fcller\t"), std::string::npos) << emails.out;
}

}  // namespace
