#pragma once
// A screen's keys as one table: the keys of each row, what they do in a few
// words, and the screen's action for them. The screen acts through its table
// and its help box lists the same rows, so what the help says cannot drift
// from what the keys do.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/keyboard.hpp"

namespace rec {

// How a row's keys are compared with the key read. The field editor acts on
// a key's code, so that a control character and the extended key of the same
// number act alike (Alt+R as Ctrl+S); every other screen on the key itself.
enum class KeyMatch { exact, code };

template <class Result>
struct KeyRow {
  std::vector<Key> keys;
  std::string_view does;
  std::function<Result(Key)> act;
  KeyMatch match = KeyMatch::exact;
  // A class of keys too large to list (the characters typed), and its name.
  bool (*also)(Key) = nullptr;
  std::string_view called = {};

  bool has(Key k) const {
    if (also && also(k)) return true;
    for (const Key& mine : keys)
      if (match == KeyMatch::code ? mine.code() == k.code() : mine == k) return true;
    return false;
  }
};

template <class Result>
using KeyTable = std::vector<KeyRow<Result>>;

// The first row that takes the key, or none: the screen's own refusal then.
template <class Result>
const KeyRow<Result>* row_for(const KeyTable<Result>& table, Key k) {
  for (const auto& row : table)
    if (row.has(k)) return &row;
  return nullptr;
}

// What the help box calls a key: "Enter", "Ctrl+F10", "Shift+F3", "E".
std::string key_name(Key k);

// A row's keys as the help box names them, each name once ("E" for e and E).
std::string keys_named(const std::vector<Key>& keys);

}  // namespace rec
