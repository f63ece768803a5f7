#pragma once
// The JSON form of records: an array of {"record": n, "keyword": "...",
// "fields": {"Caption": "...", ...}}, each field named as the CSV header
// names it, every byte of every slot kept but the trailing blanks.
#include <array>
#include <string>
#include <string_view>

#include "record/catalogue.hpp"
#include "rectool/formats/import_input.hpp"
#include "rectool/formats/input_record.hpp"
#include "record/record.hpp"

namespace rec::tool {

// One record as a JSON object, appended without a separator or line end.
void append_json_record(std::string& out, const Template& t, long number, const unsigned char* bytes);

// The keys of t's fields in an export, "\"Caption\"" for field k at k
// (slot 0 unused).
const std::array<std::string, kSlotCount>& json_field_keys(const Template& t);

// Reads a whole JSON import file: one array of record objects, each with a
// "keyword" string and "fields", an object of strings named as export names
// them (in any order, a field left out blank) or an array of 23 strings;
// "record" may be there and is not read (imported records are appended in
// file order). Other keys, other shapes and malformed JSON throw
// ImportError with the line and column. A file of nothing but blanks holds
// no records.
void read_json(ImportInput& input, const std::string& file_name, const Template& t, RecordSink& sink);

}  // namespace rec::tool
