#pragma once
// The keyword sort as the original program did it, kept plainly as the
// reference the one-rewrite sort must match byte for byte: bubble passes,
// each copying the file into temp.dat (held record carried forward past
// every record whose key sorts before it) and renaming it back, until a pass
// finds nothing out of order. Also a generator of record files to sort.
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace recsort_reference {

inline constexpr std::size_t kRecord = 945;
inline constexpr std::size_t kKeyword = 25;

inline unsigned char upper(unsigned char c) {
  static const std::pair<int, int> folds[] = {
      {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128}, {136, 210},
      {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146}, {147, 226}, {148, 153},
      {149, 227}, {150, 234}, {151, 235}, {152, 89},  {155, 157}, {160, 181}, {161, 214}, {162, 224},
      {163, 233}, {164, 165}, {166, 65},  {167, 79},  {198, 199}, {228, 229}, {231, 232}, {236, 237}};
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  for (const auto& [lower, capital] : folds)
    if (c == lower) return static_cast<unsigned char>(capital);
  return c;
}

inline std::string key_of(const std::string& record) {
  std::string key = record.substr(0, kKeyword);
  for (char& c : key) c = static_cast<char>(upper(static_cast<unsigned char>(c)));
  return key;
}

// -1, 0, 1 as unsigned bytes compare.
inline int compare_keys(const std::string& a, const std::string& b) {
  const int r = std::memcmp(a.data(), b.data(), kKeyword);
  return (r > 0) - (r < 0);
}

inline void put_record(std::string& file, std::size_t number, const std::string& record) {
  const std::size_t at = (number - 1) * kRecord;
  if (file.size() < at + kRecord) file.resize(at + kRecord, '\0');
  file.replace(at, kRecord, record);
}

// The record file's bytes after the sort; passes counts the passes made.
inline std::string pass_sort(std::string file, int* passes = nullptr) {
  int made = 0;
  for (;;) {
    ++made;
    std::string temp;  // a fresh temp.dat: the previous one was renamed away
    bool swapped = false;
    const std::size_t n = file.size() / kRecord;
    std::string held, current;
    std::size_t i = 1;
    for (; i <= n; ++i) {
      current = file.substr((i - 1) * kRecord, kRecord);
      if (i == 1) held = current;
      if (compare_keys(key_of(held), key_of(current)) <= 0) {
        if (i != 1) {
          put_record(temp, i - 1, held);
          held = current;
        }
      } else {
        put_record(temp, i - 1, current);
        swapped = true;
      }
    }
    if (n > 0 && compare_keys(key_of(held), key_of(current)) >= 0) put_record(temp, i - 1, held);
    file = temp;  // the record file deleted, temp.dat renamed to its name
    if (!swapped) break;
  }
  if (passes) *passes = made;
  return file;
}

enum class Keys {
  random_bytes,  // any byte value in every position
  few_letters,   // many equal keys, and keys equal only after upper-casing or folding
};

// n records; field 1 carries the record's number so that records with equal
// keys can be told apart; tail bytes of a trailing piece follow.
inline std::string generate(std::size_t n, Keys kind, std::size_t tail, unsigned seed) {
  std::mt19937 rng(seed);
  // Letters, their capitals, folded pairs (both halves) and blanks.
  static const unsigned char alphabet[] = {'a', 'A', 'b', 'B', ' ', 133, 183, 129, 154, 152, 'Y', 'y', 166, 'A', 0, 255};
  std::string file;
  for (std::size_t r = 0; r < n; ++r) {
    std::string record(kRecord, ' ');
    const std::size_t length = kind == Keys::random_bytes ? kKeyword : rng() % 4;
    for (std::size_t i = 0; i < length; ++i)
      record[i] = static_cast<char>(kind == Keys::random_bytes ? rng() % 256 : alphabet[rng() % sizeof alphabet]);
    const std::string tag = "record " + std::to_string(r + 1);
    record.replace(kKeyword, tag.size(), tag);
    for (std::size_t i = kKeyword + 40; i < kRecord; ++i) record[i] = static_cast<char>(rng() % 256);
    file += record;
  }
  for (std::size_t i = 0; i < tail; ++i) file += static_cast<char>(rng() % 256);
  return file;
}

}  // namespace recsort_reference
