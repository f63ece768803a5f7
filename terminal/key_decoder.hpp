#pragma once
// Turns the bytes a terminal sends into PC keys, through a table of the
// escape sequences of xterm-like terminals, the Linux console and rxvt.
// A sequence the table does not know is dropped whole, so it never reaches
// a field as typed text.
#include <deque>
#include <string>

#include "ports/keyboard.hpp"

namespace rec {

class KeyDecoder {
 public:
  void feed(unsigned char byte);
  // No further byte came within the escape delay: a lone ESC is the Esc
  // key, and an unfinished sequence is dropped.
  void delay_passed();
  bool has_key() const { return !keys_.empty(); }
  Key pop();
  // An ESC or a sequence is waiting for more bytes.
  bool incomplete() const { return !pending_.empty(); }

 private:
  void parse();
  bool parse_escape();  // false: needs more bytes
  void parse_utf8();
  void emit(Key k) { keys_.push_back(k); }

  std::string pending_;
  std::deque<Key> keys_;
};

}  // namespace rec
