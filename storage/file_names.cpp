#include "storage/file_names.hpp"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "record/error.hpp"

namespace rec {
namespace {
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string resolve_name(FileSystem& files, const std::string& name) {
  std::vector<std::string> entries;
  // Without the directory's names the file another spelling reaches cannot
  // be known, and opening this spelling could create a second, empty file
  // beside the real one.
  if (files.list(".", entries) < 0) fail_errno(errno, "cannot read the directory to find " + name);
  const std::string* best = nullptr;
  for (const auto& entry : entries)
    if (same_name_ignoring_case(entry, name) && (!best || entry < *best)) best = &entry;
  return best ? *best : name;
}

}  // namespace rec
