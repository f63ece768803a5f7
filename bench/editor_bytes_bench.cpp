// Bytes recview sends to an xterm for one typed character in overwrite mode,
// for one Down in the field editor, and for opening the record view.
// Goals: at most 24 bytes per typed character, at most 6 KB for the view.
#include <cstdio>
#include <string>

#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

std::string books(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    std::string keyword = "Keyword " + std::to_string(i);
    keyword.resize(25, ' ');
    std::string fields;
    for (int k = 1; k <= 23; ++k) {
      std::string f = "Field " + std::to_string(k) + " of record " + std::to_string(i);
      f.resize(40, ' ');
      fields += f;
    }
    out += keyword + fields;
  }
  return out;
}

std::string last_sent;  // the bytes of the last measurement, for the report

size_t measure(PtySession& s, std::string_view keys) {
  s.settle(150);
  const size_t before = s.transcript().size();
  s.reset_byte_count();
  s.send(keys);
  s.settle(150);
  last_sent = s.transcript().substr(before);
  return s.bytes_received();
}

std::string escaped(const std::string& bytes) {
  std::string out;
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    char buf[8];
    if (c == 0x1b) out += "\\e";
    else if (c < 32 || c >= 127) std::snprintf(buf, sizeof buf, "\\x%02x", c), out += buf;
    else out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

int main() {
  DataDir dir;
  dir.write("template.idx", "2\n");
  dir.write("qkbook.dat", books(20));
  PtySession s(dir.path(), "recview");
  if (!s.wait_for("Keyword 13")) {
    std::fprintf(stderr, "the keyword list did not appear\n%s\n", s.screen_dump().c_str());
    return 1;
  }

  const size_t view = measure(s, keys::enter);
  if (!s.wait_for("<E> EDIT")) return 1;
  const size_t form = measure(s, "e");
  if (!s.wait_for("ENTER KEYWORD")) return 1;

  constexpr int kTyped = 20;
  size_t typed = 0;
  for (int i = 0; i < kTyped; ++i) typed += measure(s, std::string(1, static_cast<char>('a' + i)));
  const std::string typed_sample = last_sent;

  constexpr int kDowns = 10;
  size_t downs = 0;
  for (int i = 0; i < kDowns; ++i) downs += measure(s, keys::down);
  const std::string down_sample = last_sent;

  std::printf("opening the record view:          %6zu bytes (goal at most 6144)%s\n", view, view <= 6144 ? "" : "  MISSED");
  std::printf("opening the edit form (E):        %6zu bytes\n", form);
  std::printf("one typed character (overwrite):  %6.1f bytes, mean of %d (goal at most 24)%s\n",
              static_cast<double>(typed) / kTyped, kTyped, typed <= 24u * kTyped ? "" : "  MISSED");
  std::printf("one Down in the editor:           %6.1f bytes, mean of %d\n", static_cast<double>(downs) / kDowns, kDowns);
  std::printf("  last typed character sent: %s\n", escaped(typed_sample).c_str());
  std::printf("  last Down sent:             %s\n", escaped(down_sample).c_str());
  s.send(keys::esc);
  s.send("n");
  dir.wait_for_master();
  return 0;
}
