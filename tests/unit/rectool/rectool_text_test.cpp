/*
 * Checks the text layers beneath import and export: conversion between code page 437 and UTF-8,
 * and the reading and writing of CSV. Conversion appends to a string the caller owns; towards code
 * page 437 it can fail, and then returns false with a description of the problem. The CSV reader
 * fills one row per call until it returns false, and throws ImportError on malformed quoting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rectool/formats/cp437_text.hpp"
#include "rectool/formats/csv_format.hpp"
#include "rectool/formats/input_record.hpp"

using namespace rec::tool;

namespace {

std::string to_utf8(std::string_view bytes) {
  std::string out;
  append_utf8(out, bytes);
  return out;
}

}  // namespace

TEST(RectoolCp437Text, EveryByteSurvivesTheTripThroughUnicode) {
  std::string all;
  // An int, because an unsigned char would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = to_utf8(all);
  EXPECT_EQ(utf8.substr(0, 1), std::string(1, '\0')) << "byte 0 is U+0000, not the screens' blank";
  // Byte 1 becomes the symbol the code page shows for it, U+263A, and not the control character
  // U+0001.
  EXPECT_EQ(to_utf8("\x01\x84\xDB"), "\u263A\u00E4\u2588");
  std::string back, problem;
  ASSERT_TRUE(append_cp437(back, utf8, problem)) << problem;
  EXPECT_EQ(back, all);
  EXPECT_EQ(count_characters(utf8), 256);
  // Counted a word at a time: every length, and so every way the words fall.
  for (size_t n = 0; n <= utf8.size(); ++n) {
    const std::string_view part = std::string_view(utf8).substr(0, n);
    // Bytes of the form 10xxxxxx continue a character, and the mask 0xC0 picks them out. So a
    // character is counted by its first byte, even where the prefix ends inside it.
    const auto leads = std::count_if(part.begin(), part.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    ASSERT_EQ(count_characters(part), leads) << n << " bytes";
  }
}

TEST(RectoolCp437Text, CharactersWithoutAFormAreNamed) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"ab\u20AC", "character 3, '\u20AC' (U+20AC), has no code page 437 form"},
      {"a\nb", "character 2, U+000A (a line end), has no code page 437 form"},
      {"\t", "character 1, U+0009 (a control character), has no code page 437 form"},
      {"x\xC3", "character 2 is not valid UTF-8"},
      {"\xC0\x80", "character 1 is not valid UTF-8"},  // an overlong zero
      {"\xED\xA0\x80", "character 1 is not valid UTF-8"},  // a surrogate
  };
  // Positions count characters from 1, not bytes. A line feed fails because byte 0x0A stands for a
  // symbol, not for U+000A. Invalid UTF-8 is named by its position alone.
  for (const auto& c : cases) {
    std::string out, problem;
    EXPECT_FALSE(append_cp437(out, c.text, problem)) << c.text;
    EXPECT_EQ(problem, c.expected);
  }
}

namespace {
std::vector<std::vector<std::string>> rows_of(std::string_view text) {
  // cells and lines are reused from row to row, so next() has to replace what they hold. An
  // ImportError passes through to the caller.
  CsvReader reader(text, "in.csv");
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> cells;
  std::vector<long> lines;
  while (reader.next(cells, lines)) rows.push_back(cells);
  return rows;
}
using Rows = std::vector<std::vector<std::string>>;
}  // namespace

// The byte order mark is a literal of its own because a hex escape runs on through the hex digits
// that follow: "\xBFa" would be read as one number.
TEST(RectoolCsvReader, ReadsRfc4180WithEitherLineEndAndABom) {
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
  } cases[] = {
      {"LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"no last line end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"BOM", "\xEF\xBB\xBF" "a,b\n", {{"a", "b"}}},
      {"empty cells", ",,\n", {{"", "", ""}}},
      {"empty lines passed over", "\r\na\n\n\nb\r\n\r\n", {{"a"}, {"b"}}},
      {"comma, quote and line end in quotes", "\"x,\"\"y\"\"\r\nz\",w\n", {{"x,\"y\"\r\nz", "w"}}},
      {"quoted empty", "\"\",a\n", {{"", "a"}}},
      {"empty file", "", {}},
      {"BOM alone", "\xEF\xBB\xBF", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(rows_of(c.text), c.rows) << c.name;
}

TEST(RectoolCsvReader, TellsTheLineEachCellBeginsOn) {
  CsvReader reader("a\n\"b\nc\",d\r\ne\n", "in.csv");
  std::vector<std::string> cells;
  std::vector<long> lines;
  ASSERT_TRUE(reader.next(cells, lines));
  ASSERT_TRUE(reader.next(cells, lines));
  EXPECT_EQ(lines, (std::vector<long>{2, 3}));
  ASSERT_TRUE(reader.next(cells, lines));
  EXPECT_EQ(lines, (std::vector<long>{4}));
}

TEST(RectoolCsvReader, MalformedQuotingIsRefusedWithItsLine) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"a\nb,\"never closed\n", "in.csv:2: column 2: a quote is opened and never closed"},
      {"\"a\"b,c\n", "in.csv:1: column 1: text after the closing quote"},
  };
  for (const auto& c : cases) {
    try {
      rows_of(c.text);
      ADD_FAILURE() << c.text;
    } catch (const ImportError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(RectoolCsvWriter, QuotesOnlyWhereItMust) {
  std::string out;
  // The bar after each cell makes an empty cell and leading blanks visible; neither is quoted.
  for (std::string_view cell : {"plain text", "a,b", "say \"hi\"", "", "  lead"}) {
    append_csv_cell(out, cell);
    out += '|';
  }
  EXPECT_EQ(out, "plain text|\"a,b\"|\"say \"\"hi\"\"\"||  lead|");
}

TEST(RectoolCsvWriter, HeaderNamesTheCaptionsAndNumbersTheBlankLabels) {
  const std::string books = csv_header(*rec::find_template(2));
  EXPECT_TRUE(books.starts_with("record,keyword,Author:,field 2,Title:,field 4,")) << books;
  EXPECT_TRUE(books.ends_with("\r\n"));
  const std::string none = csv_header(*rec::find_template(13));
  EXPECT_TRUE(none.starts_with("record,keyword,field 1,No template,field 3,")) << none;
  EXPECT_NE(none.find(",field 23\r\n"), std::string::npos) << none;
}
