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

// What the README's block fenced by the line given ("```ini") holds.
std::string readme_block(const std::string& fence) {
  const std::string readme = slurp(fs::path(RECMENU_SOURCE_DIR) / "README.md");
  size_t at = readme.find("\n" + fence + "\n");
  if (at == std::string::npos) return {};
  at += fence.size() + 2;
  return readme.substr(at, readme.find("\n```", at) + 1 - at);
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
    std::string text = readme_block("```ini");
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

// An address card: keyword, given and family name, home telephone.
std::string address(const std::string& keyword, const std::string& given, const std::string& tel) {
  std::string r = keyword;
  r.resize(25, ' ');
  for (int k = 1; k <= 23; ++k) {
    std::string f = k == 1 ? given : k == 2 ? "Lee" : k == 5 ? tel : "";
    f.resize(40, ' ');
    r += f;
  }
  return r;
}

std::vector<std::string> records_of(const std::string& bytes) {
  std::vector<std::string> out;
  for (size_t at = 0; at + 945 <= bytes.size(); at += 945) out.push_back(bytes.substr(at, 945));
  return out;
}

class CardDavRoundTrip : public CardDavSync {
 protected:
  // The README's commands, in the data directory, with this test's vdir.
  std::vector<std::vector<std::string>> readme_commands() {
    std::vector<std::vector<std::string>> commands;
    std::istringstream block(readme_block("```sh"));
    for (std::string line; std::getline(block, line);) {
      replace_all(line, "~/.local/share/recmenu/cards/", vdirs.string() + "/");
      std::istringstream words(line);
      std::vector<std::string> argv;
      for (std::string w; words >> w;) argv.push_back(w);
      if (!argv.empty()) commands.push_back(argv);
    }
    return commands;
  }
  CommandRun run(std::vector<std::string> argv) {
    if (argv[0] == "rectool") argv[0] = rec::e2e::program_path("rectool").string();
    if (argv[0] == "vdirsyncer") return vdirsyncer({argv.begin() + 1, argv.end()});
    return run_command(data.path(), argv);
  }
  CommandRun rectool_sync() { return run(sync_command); }
  // What a phone does: its cards exchanged with the server, then the card
  // file's vdir too.
  void phone_then_cards() {
    sync("phone");
    sync("recmenu_cards");
  }
  fs::path phone_card_with(const std::string& text) {
    for (const auto& e : fs::directory_iterator(phone / "addresses"))
      if (slurp(e.path()).find(text) != std::string::npos) return e.path();
    return {};
  }
  // The card rewritten with its UID, as a phone does.
  void edit_on_phone(const std::string& from, const std::string& to) {
    const fs::path card = phone_card_with(from);
    ASSERT_FALSE(card.empty()) << from;
    std::string text = slurp(card);
    replace_all(text, from, to);
    std::ofstream(card, std::ios::binary) << text;
  }
  // recview on record n: E, the keys, Ctrl+F10 and Y.
  void edit_in_recview(const std::string& listed, int n, const std::string& keys) {
    rec::e2e::PtySession s(data.path(), "recview");
    const int starts = data.master_starts();
    ASSERT_TRUE(s.wait_for(listed)) << s.screen_dump();
    for (int i = 1; i < n; ++i) s.send(rec::e2e::keys::down);
    s.settle();
    s.send(rec::e2e::keys::enter);
    ASSERT_TRUE(s.wait_for("<E> EDIT")) << s.screen_dump();
    s.send("e");
    ASSERT_TRUE(s.wait_for("ENTER KEYWORD: ")) << s.screen_dump();
    s.send(keys);
    s.send(rec::e2e::keys::ctrl_f10);
    ASSERT_TRUE(s.wait_for("Save the record ? Y/N")) << s.screen_dump();
    s.send("Y");
    ASSERT_TRUE(s.wait_until([&] { return data.master_starts() > starts; })) << s.screen_dump();
  }
  std::vector<std::string> sync_command;
};

TEST_F(CardDavRoundTrip, PhoneAndCardFileKeepEachOthersEdits) {
  using namespace rec::e2e;
  data.write("template.idx", "1\n");
  data.write("QKaddr.dat", address("Cy", "Cy", "333") + address("Ann", "Ann", "111") + address("Bob", "Bob", "222"));
  const auto commands = readme_commands();
  ASSERT_EQ(commands.size(), 4u) << "the README's commands";
  sync_command = commands[0];
  for (const auto& command : commands) {
    const CommandRun r = run(command);
    ASSERT_EQ(r.status, 0) << show(r);
  }
  ASSERT_EQ(cards_in(card_vdir).size(), 3u);
  ASSERT_EQ(vdirsyncer({"discover", "phone"}).status, 0);
  sync("phone");
  ASSERT_EQ(cards_in(phone / "addresses").size(), 3u);

  // A telephone edited on the phone: an edit of that one record.
  edit_on_phone(":111\n", ":999\n");
  phone_then_cards();
  CommandRun r = rectool_sync();
  ASSERT_EQ(r.status, 0) << show(r);
  EXPECT_EQ(r.out, "changed record 2 (Ann) as card " + fs::path(phone_card_with(":999")).filename().string() +
                       " was\nsynced: 0 added, 1 changed, 0 deleted, 0 conflicts\n");
  EXPECT_EQ(records_of(data.read("QKaddr.dat"))[1], address("Ann", "Ann", "999"));

  // The card file sorted, Cy deleted, Bob's keyword edited: the phone gets
  // an edit and a delete.
  const fs::path bobs_card = phone_card_with("KEYWORD:Bob\n");
  {
    PtySession sort(data.path(), "recsort");
    ASSERT_TRUE(data.wait_for_master(30000)) << sort.screen_dump();
  }
  ASSERT_EQ(records_of(data.read("QKaddr.dat"))[2], address("Cy", "Cy", "333"));
  r = run({"rectool", "delete", "3"});
  ASSERT_EQ(r.status, 0) << show(r);
  edit_in_recview("Bob", 2, std::string(keys::end) + "by");
  ASSERT_EQ(records_of(data.read("QKaddr.dat"))[1].substr(0, 5), "Bobby");
  r = rectool_sync();
  ASSERT_EQ(r.status, 0) << show(r);
  EXPECT_NE(r.out.find("synced: 0 added, 1 changed, 1 deleted, 0 conflicts"), std::string::npos) << r.out;
  sync("recmenu_cards");
  sync("phone");
  EXPECT_EQ(cards_in(phone / "addresses").size(), 2u);
  EXPECT_NE(slurp(bobs_card).find("KEYWORD:Bobby"), std::string::npos) << "the same card, edited";
  EXPECT_TRUE(phone_card_with(":333\n").empty());

  // A card deleted on the phone: its record goes to the .del file.
  fs::remove(phone_card_with(":999\n"));
  phone_then_cards();
  r = rectool_sync();
  ASSERT_EQ(r.status, 0) << show(r);
  EXPECT_EQ(records_of(data.read("QKaddr.del")).back(), address("Ann", "Ann", "999"));
  EXPECT_EQ(records_of(data.read("QKaddr.dat")).size(), 1u);

  // The same telephone edited on both sides: both versions kept.
  edit_on_phone(":222\n", ":777\n");
  phone_then_cards();
  std::string five_down;
  for (int i = 0; i < 5; ++i) five_down += keys::down;
  edit_in_recview("Bobby", 1, five_down + "555");
  r = rectool_sync();
  EXPECT_EQ(r.status, 4) << show(r);  // done, but: a conflict to look at
  EXPECT_NE(r.out.find("conflict: record 1 (Bobby)"), std::string::npos) << r.out;
  const auto kept = records_of(data.read("QKaddr.dat"));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].substr(185, 3), "555");
  EXPECT_EQ(kept[1].substr(185, 3), "777");
  sync("recmenu_cards");
  sync("phone");
  EXPECT_FALSE(phone_card_with(":555\n").empty());
  EXPECT_FALSE(phone_card_with(":777\n").empty());
  r = rectool_sync();
  EXPECT_EQ(r.status, 0) << show(r);
  EXPECT_EQ(r.out, "synced: 0 added, 0 changed, 0 deleted, 0 conflicts\n");
}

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
