#pragma once
// The JSON form of records: an array of {"record": n, "keyword": "...",
// "fields": ["...", ...]}, every byte of every slot kept.
#include <string>
#include <string_view>

#include "rectool/formats/import_input.hpp"
#include "rectool/formats/input_record.hpp"
#include "record/record.hpp"

namespace rec::tool {

// One record as a JSON object, appended without a separator or line end.
void append_json_record(std::string& out, long number, const unsigned char* bytes);

// Reads a whole JSON import file: one array of record objects, each with a
// "keyword" string and a "fields" array of 23 strings; "record" may be
// there and is not read (imported records are appended in file order).
// Other keys, other shapes and malformed JSON throw ImportError with the
// line and column. A file of nothing but blanks holds no records.
void read_json(ImportInput& input, const std::string& file_name, RecordSink& sink);

}  // namespace rec::tool
