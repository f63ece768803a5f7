/*
 * Opening a RecordFile on an unwritten x.dat must count zero records.
 */
#include <gtest/gtest.h>

#include "headless_console.hpp"
#include "record_file.hpp"

using namespace rec;

TEST(RecordStore, Placeholder) { test::HeadlessConsole h; RecordFile f(h.files, "x.dat"); EXPECT_EQ(f.count(), 0); }
