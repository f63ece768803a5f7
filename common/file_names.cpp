/*
 * Finds the directory entry that equals a name but for the case of ASCII letters; without one, or
 * when listing fails, the name comes back unchanged.
 */
#include "file_names.hpp"

#include <algorithm>
#include <vector>

namespace rec {
namespace {
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

std::string resolve_name(FileSystem& files, const std::string& name) {
  std::vector<std::string> entries;
  if (files.list(".", entries) < 0) return name;
  const std::string* best = nullptr;
  // The smallest match in byte order wins, whatever the listing's order: README before readme.
  for (const auto& entry : entries)
    if (same_name_ignoring_case(entry, name) && (!best || entry < *best)) best = &entry;
  return best ? *best : name;
}

}  // namespace rec
