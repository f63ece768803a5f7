#pragma once
// The card box's tabs: characters typed in the keyword list make a prefix
// that the bar follows, shown in a small box of its own while typing.
#include <string>

#include "ports/keyboard.hpp"
#include "screen/screen.hpp"

namespace rec {

class TypeAhead {
 public:
  // The characters that go to the prefix: printable, but not the find key.
  static bool takes(Key k);
  bool active() const { return !prefix_.empty(); }
  const std::string& prefix() const { return prefix_; }
  // The bar has found a record for the prefix: keep it and show it.
  void show(Screen& s, const std::string& prefix);
  // A pause or another key: the box goes, the next character starts afresh.
  void end(Screen& s);

 private:
  std::string prefix_;
  Screen under_;  // the screen before the box came up
};

}  // namespace rec
