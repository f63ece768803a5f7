/*
 * Folds bytes to capitals through one 256-entry table built at compile time, which sort_upper and
 * sort_key_of both read, so single bytes and whole keys fold alike.
 */
#include "record/sort_key.hpp"

namespace rec {
namespace {

struct Fold {
  unsigned char lower, upper;
};

// Lower case to capital, one way only: the capitals stay as they are.
constexpr Fold kFolds[] = {
    {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128}, {136, 210},
    {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146}, {147, 226}, {148, 153},
    {149, 227}, {150, 234}, {151, 235}, {152, 89},  {155, 157}, {160, 181}, {161, 214}, {162, 224},
    {163, 233}, {164, 165}, {166, 65},  {167, 79},  {198, 199}, {228, 229}, {231, 232}, {236, 237},
};
static_assert(sizeof kFolds / sizeof kFolds[0] == 32);

constexpr std::array<unsigned char, 256> make_table() {
  std::array<unsigned char, 256> t{};
  // Every byte starts as itself, so those that neither later loop overwrites stay unchanged.
  for (std::size_t c = 0; c < t.size(); ++c) t[c] = static_cast<unsigned char>(c);
  for (unsigned char c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 'a' + 'A');
  // Byte 129 becomes 154 while 154 keeps its own value, so folding a folded byte changes nothing.
  for (const Fold& f : kFolds) t[f.lower] = f.upper;
  return t;
}

constexpr std::array<unsigned char, 256> kUpper = make_table();

}  // namespace

unsigned char sort_upper(unsigned char c) { return kUpper[c]; }

SortKey sort_key_of(const unsigned char* keyword) {
  SortKey key;
  // Reads exactly 25 bytes, with no terminator expected.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = kUpper[keyword[i]];
  return key;
}

}  // namespace rec
