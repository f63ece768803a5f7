// Any bytes from the terminal: the decoder never crashes, never hands out a
// key the programs cannot hold, and nothing but a printable character ever
// lands in a field as typed text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/field_editor.hpp"
#include "fuzz_console.hpp"
#include "terminal/key_decoder.hpp"

using namespace rec;
using rec::fuzz::broken;

namespace {

// A form like the programs' own: the keyword and 23 fields, each starting
// with bytes a record may hold, control characters and code 0 included.
FieldTable form() {
  FieldTable t = FieldTable::with_count(24);
  for (int i = 1; i <= 24; ++i) {
    const auto at = static_cast<size_t>(i);
    t.row[at] = i;
    t.column[at] = i == 1 ? 16 : 41;
    t.length[at] = i == 1 ? 25 : 40;
    t.text[at] = std::string("A\x01\x1b\x7f\xb3\xff") + std::string(1, '\0') + "z";
  }
  return t;
}

// ASCII's printable characters and code page 437's letters, signs and lines.
bool printable(unsigned char c) { return (c >= 32 && c <= 126) || c >= 128; }

// Every text only holds what it held at the start, blanks, or printable
// characters.
FUZZ_CHECK void check_texts(const FieldTable& table, const std::vector<std::string>& held) {
  for (int i = 1; i <= table.count; ++i)
    for (char byte : table.text[static_cast<size_t>(i)]) {
      const auto c = static_cast<unsigned char>(byte);
      if (!printable(c) && held[static_cast<size_t>(i)].find(byte) == std::string::npos)
        broken("byte " + std::to_string(c) + " reached field " + std::to_string(i) + " as typed text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 0xFF never starts a UTF-8 character: here it stands for the escape
  // delay running out between two bytes.
  KeyDecoder decoder;
  std::vector<Key> keys;
  const auto drain = [&] {
    while (decoder.has_key()) {
      const Key k = decoder.pop();
      // A character code page 437 lacks is the one key beyond a byte.
      if (k.is_extended() ? (k.second < 1 || k.second > 255)
                          : (k.first < 1 || (k.first > 255 && k.first != kForeignCharacter)))
        broken("a key outside what the PC delivers");
      keys.push_back(k);
    }
  };
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) decoder.delay_passed();
    else decoder.feed(data[i]);
    drain();
  }
  decoder.delay_passed();
  drain();
  if (decoder.incomplete()) broken("bytes still pending after the delay");

  // The keys into the editor; every text only ever holds what it held at
  // the start or printable characters.
  fuzz::FuzzConsole fc;
  FieldTable table = form();
  std::vector<std::string> held(25);
  for (int i = 1; i <= 24; ++i) held[static_cast<size_t>(i)] = table.text[static_cast<size_t>(i)];
  for (const Key& k : keys) fc.keys.keys.push_back(k);
  fc.keys.before_each = [&] { check_texts(table, held); };
  const EditorColours colours{0, 7, 0, 7};
  try {
    // The editor returns at Esc or a finish; the rest of the keys go into
    // a new pass over the same texts, as the next record's form would.
    while (!fc.keys.keys.empty()) edit_fields(fc.console, colours, table);
  } catch (const InputEnded&) {
  }
  fc.keys.before_each();
  return 0;
}
