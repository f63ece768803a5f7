// Bytes and write calls recview sends to an xterm for one typed character in
// the field editor, in overwrite and in insert mode, with text after the
// cursor, in the keyword (which ends mid-row) and in a data field (which
// ends at the row's end); for one Down; and for opening the record view.
// Goals: at most 24 bytes per typed character, at most 6 KB for the view.
#include <cstdio>
#include <string>

#include "pty_session.hpp"

using namespace rec::e2e;

namespace {

std::string books(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    std::string keyword = "Keyword number " + std::to_string(i);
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

struct Cost {
  size_t bytes;
  long writes;
};

Cost measure(PtySession& s, std::string_view keys) {
  s.settle(150);
  const size_t before = s.transcript().size();
  const long writes = s.write_calls();
  s.reset_byte_count();
  s.send(keys);
  s.settle(150);
  last_sent = s.transcript().substr(before);
  return {s.bytes_received(), s.write_calls() - writes};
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

constexpr int kTyped = 10;

// kTyped characters typed into the middle of the current field's text
// (insert mode first, so that the text after the cursor is the record's).
void typing(PtySession& s, const char* what) {
  Cost total{0, 0};
  for (int i = 0; i < kTyped; ++i) {
    const Cost c = measure(s, std::string(1, static_cast<char>('a' + i)));
    total.bytes += c.bytes;
    total.writes += c.writes;
  }
  const double per = static_cast<double>(total.bytes) / kTyped;
  std::printf("one typed character, %-26s %6.1f bytes, %.1f writes, mean of %d (goal at most 24)%s\n", what, per,
              static_cast<double>(total.writes) / kTyped, kTyped, per <= 24 ? "" : "  MISSED");
  std::printf("  the last one sent: %s\n", escaped(last_sent).c_str());
}

}  // namespace

int main() {
  DataDir dir;
  dir.write("template.idx", "2\n");
  dir.write("qkbook.dat", books(20));
  PtySession s(dir.path(), "recview");
  if (!s.wait_for("Keyword number 13")) {
    std::fprintf(stderr, "the keyword list did not appear\n%s\n", s.screen_dump().c_str());
    return 1;
  }

  const Cost view = measure(s, keys::enter);
  if (!s.wait_for("<E> EDIT")) return 1;
  const Cost form = measure(s, "e");
  if (!s.wait_for("ENTER KEYWORD")) return 1;
  std::printf("opening the record view:            %6zu bytes, %ld writes (goal at most 6144 bytes)%s\n", view.bytes,
              view.writes, view.bytes <= 6144 ? "" : "  MISSED");
  std::printf("opening the edit form (E):          %6zu bytes, %ld writes\n", form.bytes, form.writes);

  // The keyword: "Keyword number 1", the cursor after "Key".
  for (int i = 0; i < 3; ++i) measure(s, keys::right);
  measure(s, keys::insert);
  typing(s, "insert, keyword:");
  measure(s, keys::insert);
  typing(s, "overwrite, keyword:");

  // Field 1: "Field 1 of record 1", the cursor after "Field".
  measure(s, keys::down);
  for (int i = 0; i < 5; ++i) measure(s, keys::right);
  measure(s, keys::insert);
  typing(s, "insert, data field:");
  measure(s, keys::insert);
  typing(s, "overwrite, data field:");

  constexpr int kDowns = 10;
  size_t downs = 0;
  for (int i = 0; i < kDowns; ++i) downs += measure(s, keys::down).bytes;
  std::printf("one Down in the editor:             %6.1f bytes, mean of %d\n", static_cast<double>(downs) / kDowns, kDowns);
  std::printf("  the last one sent: %s\n", escaped(last_sent).c_str());
  s.send(keys::esc);
  s.send("n");
  dir.wait_for_master();
  return 0;
}
