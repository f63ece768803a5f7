// The one-rewrite sort gives exactly the bytes of the original pass-by-pass
// sort, on generated files of every awkward kind.
#include <gtest/gtest.h>

#include <string>

#include "headless_console.hpp"
#include "record_sorter.hpp"
#include "recsort.hpp"
#include "recsort_pass_reference.hpp"
#include "record/sort_key.hpp"

using namespace rec;
namespace ref = recsort_reference;

namespace {

// The field holds each record's position, so records with equal keywords still differ and a swap
// between them shows.
std::string keywords_file(const std::vector<std::string>& keywords) {
  std::string file;
  for (size_t i = 0; i < keywords.size(); ++i) file += test::record_bytes(keywords[i], {"field of " + std::to_string(i + 1)});
  return file;
}

// Runs the whole program on template 2 and returns the sorted bytes. On the way it checks that the
// menu is started exactly once and that no scratch file stays behind.
std::string sorted_by_program(const std::string& file) {
  test::HeadlessConsole h;
  h.write_file("template.idx", "2\r\n");
  h.write_file("qkbook.dat", file);
  const Ending e = run_recsort(h.console);
  EXPECT_TRUE(e.start_master);
  EXPECT_EQ(h.handover.master_starts, 1);
  EXPECT_FALSE(h.exists("temp.dat"));
  return h.read_file("qkbook.dat");
}

}  // namespace

TEST(RecsortKey, UpperCasesLettersAndTheThirtyTwoFoldedPairsOnly) {
  int changed = 0;
  for (int c = 0; c < 256; ++c) {
    const auto ch = static_cast<unsigned char>(c);
    EXPECT_EQ(sort_upper(ch), ref::upper(ch)) << "byte " << c;
    changed += sort_upper(ch) != ch;
  }
  // The 26 small letters and the 32 pairs are the only bytes that may change.
  EXPECT_EQ(changed, 26 + 32);
  EXPECT_EQ(sort_upper(152), 'Y');
  EXPECT_EQ(sort_upper(154), 154);  // a capital stays
  EXPECT_EQ(sort_upper(128), 128);
}

TEST(RecsortOrder, TheReferenceItselfTakesThePassesItShould) {
  int passes = 0;
  // C B A becomes B A C, then A B C, and a third pass finds nothing to move.
  EXPECT_EQ(ref::pass_sort(keywords_file({"C", "B", "A"}), &passes).substr(0, 1), "A");
  EXPECT_EQ(passes, 3);
  ref::pass_sort(keywords_file({"A", "B"}), &passes);
  // The count is set anew by each call, not added up.
  EXPECT_EQ(passes, 1);
}

TEST(RecsortOrder, EqualKeysKeepTheirOrder) {
  const std::string apple = test::record_bytes("apple", {"1"}), banana = test::record_bytes("Banana", {"2"}),
                    apple2 = test::record_bytes("Apple", {"3"}), cherry = test::record_bytes("cherry", {"4"});
  // "apple" and "Apple" have the same key, so record 1 stays before record 3. The keys are
  // upper-cased for comparison only; the records keep their spelling.
  EXPECT_TRUE(sorted_by_program(apple + banana + apple2 + cherry) == apple + apple2 + banana + cherry);
}

// The tail is shorter than a record, whose length is 945 bytes.
struct GeneratedCase {
  const char* name;
  size_t records;
  ref::Keys keys;
  size_t tail;
};

TEST(RecsortOrder, MatchesThePassSortOnGeneratedFiles) {
  const GeneratedCase cases[] = {
      {"empty", 0, ref::Keys::random_bytes, 0},
      {"only a trailing piece", 0, ref::Keys::random_bytes, 944},
      {"one record", 1, ref::Keys::random_bytes, 0},
      {"one record and a piece", 1, ref::Keys::few_letters, 55},
      {"two records", 2, ref::Keys::few_letters, 0},
      {"random keys", 300, ref::Keys::random_bytes, 0},
      {"random keys and a piece", 257, ref::Keys::random_bytes, 500},
      {"many equal keys, case and folded pairs", 400, ref::Keys::few_letters, 0},
      {"equal keys and a piece", 123, ref::Keys::few_letters, 1},
  };
  for (const auto& c : cases) {
    for (unsigned seed = 1; seed <= 2; ++seed) {
      const std::string file = ref::generate(c.records, c.keys, c.tail, seed);
      const std::string expected = ref::pass_sort(file);
      // The trailing piece is dropped: 257 records and 500 bytes end as 257 * 945 = 242865 bytes.
      EXPECT_EQ(expected.size(), c.records * 945) << c.name;
      EXPECT_TRUE(sorted_by_program(file) == expected) << c.name << ", seed " << seed;
    }
  }
}

TEST(RecsortOrder, SortedAndReversedFiles) {
  const std::string random = ref::generate(200, ref::Keys::random_bytes, 0, 7);
  const std::string sorted = ref::pass_sort(random);
  std::string reversed;
  // The test comes before the decrement, so r runs from 199 down to 0 without the unsigned index
  // wrapping inside the loop.
  for (size_t r = 200; r-- > 0;) reversed += sorted.substr(r * 945, 945);
  EXPECT_TRUE(sorted_by_program(sorted) == sorted);
  // Compared with the reference's result and not with sorted, because records with equal keys now
  // arrive in the opposite order and must keep it.
  EXPECT_TRUE(sorted_by_program(reversed) == ref::pass_sort(reversed));
}

TEST(RecsortOrder, WriteSizesChangeNothing) {
  // 97 records, which the paces below are chosen around, and a piece of 300 bytes to be dropped.
  const std::string file = ref::generate(97, ref::Keys::few_letters, 300, 3);
  const std::string expected = ref::pass_sort(file);
  // Writes of one piece, a few, all but one, all and more than there are,
  // and cut at one record or at a few; writing back started after every
  // record, between records and never.
  const CopyPace cases[] = {{1, 945}, {5, 1}, {5, 2000}, {96, 945}, {97, 1}, {98, 1 << 20}, {30, 3 * 945}, {1000, 1}};
  for (const CopyPace& b : cases) {
    test::HeadlessConsole h;
    h.write_file("qknone.dat", file);
    // Uses the sorter directly, as run_recsort takes only a console and no pace.
    RecordSorter sorter(h.files, "qknone.dat", b);
    sorter.sort();
    EXPECT_TRUE(h.read_file("qknone.dat") == expected)
        << "writes of " << b.pieces_per_write << " pieces, " << b.writeback_bytes << " bytes";
    // The scratch file must be gone at every pace.
    EXPECT_FALSE(h.exists("temp.dat"));
  }
}
