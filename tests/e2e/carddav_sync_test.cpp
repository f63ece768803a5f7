// The card file and a phone kept in step through a real CardDAV server
// (Radicale) by the real sync engine (vdirsyncer), configured as the README
// tells the user to, so that the README's configuration cannot go stale.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "carddav_peers.hpp"
#include "pty_session.hpp"

namespace fs = std::filesystem;
using rec::e2e::CommandRun;
using rec::e2e::run_command;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The README's fenced block that starts with the line given.
std::string readme_block(const std::string& first_line) {
  const std::string readme = slurp(fs::path(RECMENU_SOURCE_DIR) / "README.md");
  const size_t at = readme.find("\n" + first_line + "\n");
  if (at == std::string::npos) return {};
  const size_t end = readme.find("\n```", at);
  return readme.substr(at + 1, end - at);
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string show(const CommandRun& r) { return "status " + std::to_string(r.status) + "\n" + r.out + r.err; }

std::vector<std::string> cards_in(const fs::path& vdir) {
  std::vector<std::string> cards;
  if (fs::exists(vdir))
    for (const auto& e : fs::directory_iterator(vdir))
      if (e.path().extension() == ".vcf") cards.push_back(slurp(e.path()));
  return cards;
}

class CardDavSync : public ::testing::Test {
 protected:
  rec::e2e::DataDir data;
  fs::path root = data.path() / "peers";
  fs::path vdirs = root / "vdirs";
  fs::path card_vdir = vdirs / "addresses";
  fs::path phone = root / "phone";
  fs::path config = root / "vdirsyncer.conf";
  std::unique_ptr<rec::e2e::CardDavServer> server;

  void SetUp() override {
    fs::create_directories(card_vdir);
    fs::create_directories(phone);
    server = std::make_unique<rec::e2e::CardDavServer>(root / "radicale");
    // The README's configuration with this test's places, and a login the
    // server lets in without a password (it asks for none).
    std::string text = readme_block("[general]");
    ASSERT_NE(text.find("[pair recmenu_cards]"), std::string::npos) << "the README's vdirsyncer configuration";
    replace_all(text, "~/.local/share/vdirsyncer/status/", (root / "status").string() + "/");
    replace_all(text, "~/.local/share/recmenu/cards/", vdirs.string() + "/");
    replace_all(text, "https://dav.example.org/", server->url());
    text = std::regex_replace(text, std::regex("password\\.fetch = .*"), R"(password.fetch = ["command", "echo", "unused"])");
    // The phone: a second vdir that syncs with the same server.
    text += "\n[pair phone]\na = \"phone_local\"\nb = \"recmenu_cards_server\"\ncollections = [\"addresses\"]\n"
            "\n[storage phone_local]\ntype = \"filesystem\"\npath = \"" + phone.string() + "/\"\nfileext = \".vcf\"\n";
    std::ofstream(config) << text;
  }

  CommandRun vdirsyncer(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"vdirsyncer", "-c", config.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // discover asks before it makes an address book on the server.
    std::string yes;
    for (int i = 0; i < 20; ++i) yes += "y\n";
    return run_command(root, argv, yes);
  }

  // The pair of the card file's vdir, then the phone's.
  void discover() {
    const CommandRun cards = vdirsyncer({"discover", "recmenu_cards"});
    ASSERT_EQ(cards.status, 0) << show(cards);
    const CommandRun ph = vdirsyncer({"discover", "phone"});
    ASSERT_EQ(ph.status, 0) << show(ph);
  }
  void sync(const std::string& pair) {
    const CommandRun r = vdirsyncer({"sync", pair});
    ASSERT_EQ(r.status, 0) << show(r);
  }
};

TEST_F(CardDavSync, ACardInTheVdirReachesThePhoneThroughTheServer) {
  std::ofstream(card_vdir / "a1.vcf") << "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:a1\r\nFN:Ann Lee\r\nEND:VCARD\r\n";
  discover();
  sync("recmenu_cards");
  sync("phone");
  const auto cards = cards_in(phone / "addresses");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_NE(cards[0].find("FN:Ann Lee"), std::string::npos) << cards[0];
}

}  // namespace
