#pragma once
// Looking for a text in the keywords and fields of a template's records.
#include <string_view>

#include "record/catalogue.hpp"
#include "storage/file_system.hpp"
#include "rectool/commands/text_sink.hpp"

namespace rec::tool {

// Writes "number  keyword" for each record whose keyword or any one field
// holds the text (UTF-8), with letters compared the way the sort compares
// keywords. Returns the number of records found.
long find_records(FileSystem& files, const Template& t, std::string_view text, TextSink& out, TextSink& notices);

}  // namespace rec::tool
