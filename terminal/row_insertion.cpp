#include "terminal/row_insertion.hpp"

namespace rec {

std::optional<RowInsertion> find_insertion(std::span<const Cell> before, std::span<const Cell> after) {
  const size_t n = before.size();
  if (after.size() != n || n == 0) return std::nullopt;
  size_t first = 0;
  while (first < n && before[first] == after[first]) ++first;
  if (first == n) return std::nullopt;
  size_t last = n - 1;
  while (before[last] == after[last]) --last;
  if (last == first) return std::nullopt;
  for (size_t c = first + 1; c <= last; ++c)
    if (!(after[c] == before[c - 1])) return std::nullopt;
  // Where the rest of the row moved along too, one insertion alone shows it.
  size_t end = last;
  while (end + 1 < n && after[end + 1] == before[end]) ++end;
  return RowInsertion{static_cast<int>(first), static_cast<int>(end + 1 == n ? end : last)};
}

}  // namespace rec
