#pragma once
// Looking for a text in the keywords and fields of a template's records.
#include <optional>
#include <string>
#include <string_view>

#include "record/catalogue.hpp"
#include "rectool/commands/streams.hpp"
#include "rectool/commands/text_sink.hpp"
#include "storage/file_system.hpp"

namespace rec::tool {

// Writes "number  keyword" for each record whose keyword or any one field
// holds the text (UTF-8), with letters compared the way the sort compares
// keywords. Returns the number of records found.
long find_records(FileSystem& files, const Template& t, std::string_view text, TextSink& out, TextSink& notices);

// 1 when no record holds the text.
int run_find(FileSystem& files, std::optional<int> template_number, const std::string& text, Streams streams);

}  // namespace rec::tool
