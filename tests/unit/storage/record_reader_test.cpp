/*
 * Checks the reader that fixes a record file's size when it is made and serves whole records of
 * kRecordSize bytes within that size. Growth afterwards stays unseen, while shrinking is a
 * failure, so the tests change the file between making the reader and using it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "record/error.hpp"
#include "headless_console.hpp"
#include "storage/record_reader.hpp"
#include "storage/scratch_file.hpp"

using namespace rec;
using rec::test::failure_code;
using rec::test::HeadlessConsole;
using rec::test::record_bytes;

TEST(RecordReader, SeesTheFileAsItWasWhenMadeAndVisitsWholeRecords) {
  HeadlessConsole h;
  h.write_file("QKaddr.dat", record_bytes("one") + record_bytes("two") + "tail");
  // The size is fixed here at two records and 4 bytes, which is why the third record added below
  // is not counted.
  const RecordReader reader(h.files, "QKaddr.dat");
  h.write_file("QKaddr.dat", h.read_file("QKaddr.dat") + record_bytes("three"));  // grown meanwhile
  EXPECT_EQ(reader.count(), 2);
  EXPECT_EQ(reader.trailing_bytes(), 4);
  std::vector<std::string> seen;
  reader.for_each_record([&](long n, const unsigned char* bytes) {
    // Keeps the record number, counted from 1, and the first five bytes, so a keyword padded with
    // blanks gives "1one  ".
    seen.push_back(std::to_string(n) + std::string(reinterpret_cast<const char*>(bytes), 5));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1one  ", "2two  "}));
  char tail[16];
  // Asks for 16 bytes where the tail begins and gets 4, although the file by now goes on past
  // them.
  EXPECT_EQ(reader.read(tail, sizeof tail, 2 * kRecordSize), 4u);  // the end as it was, not as it is
}

TEST(RecordReader, AMissingFileFailsOrIsEmptyAndADirectoryIsRefused) {
  HeadlessConsole h;
  EXPECT_EQ(failure_code([&] { RecordReader(h.files, "QKaddr.dat"); }), code::file_not_found);
  // With is_empty a missing file counts as one without records; the default used above throws
  // instead.
  EXPECT_EQ(RecordReader(h.files, "QKaddr.dat", RecordReader::Absent::is_empty).count(), 0);
  std::filesystem::create_directory(h.dir() / "QKaddr.dat");
  EXPECT_EQ(failure_code([&] { RecordReader(h.files, "QKaddr.dat"); }), code::path_access);
}

// Every way of reading tells a file cut short meanwhile the same way.
TEST(RecordReader, AFileThatShrankIsOneFailureWhicheverWayItIsRead) {
  // One entry for each way of reading; a new one belongs here too, so that it reports a shortened
  // file alike.
  const std::vector<std::function<void(const RecordReader&, HeadlessConsole&)>> ways = {
      [](const RecordReader& r, HeadlessConsole&) { r.record(2); },
      [](const RecordReader& r, HeadlessConsole&) {
        std::vector<unsigned char> to(2 * kRecordSize);
        r.read_records(to.data(), 0, 2);
      },
      [](const RecordReader& r, HeadlessConsole&) { r.for_each_record([](long, const unsigned char*) {}); },
      [](const RecordReader& r, HeadlessConsole& h) {
        ScratchFile scratch(h.files, "QKaddr.dat", "QKaddr.dat.new");
        r.copy(scratch, 0, r.size(), 0);
      },
      [](const RecordReader& r, HeadlessConsole&) {
        const RecordMapping mapping(r);
        std::vector<unsigned char> keys(2 * 25);
        mapping.heads(keys.data(), 25);
      },
  };
  for (size_t way = 0; way < ways.size(); ++way) {
    SCOPED_TRACE(way);
    HeadlessConsole h;
    h.write_file("QKaddr.dat", record_bytes("one") + record_bytes("two"));
    const RecordReader reader(h.files, "QKaddr.dat");
    // Leaves record 1 whole and 10 bytes of record 2, fewer than even the 25 that heads takes from
    // each record.
    std::filesystem::resize_file(h.dir() / "QKaddr.dat", kRecordSize + 10);
    try {
      ways[way](reader, h);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), code::input_past_end);
      EXPECT_EQ(std::string(f.what()), "QKaddr.dat became shorter while it was read");
    }
  }
}
