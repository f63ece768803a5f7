#pragma once
// Reading JSON of exactly the shape export writes, a byte at a time without
// the JSON library's cost for each one; any other shape is left to the
// library, which tells what is wrong with it.
#include "record/catalogue.hpp"
#include "rectool/formats/import_input.hpp"
#include "rectool/formats/input_record.hpp"

namespace rec::tool {

// Hands the records of an array of {"record": n, "keyword": "...",
// "fields": {...}} objects, the fields named by t's keys in export's order,
// or with "fields": [23 strings] (blanks anywhere between, "record"
// optional) to sink, placed as the library's reading places them. True when
// the whole input is of that shape; false at the first byte that is not,
// with delivered telling how many records were handed on before it.
bool read_export_shaped_json(ImportInput& input, const Template& t, RecordSink& sink, long& delivered);

}  // namespace rec::tool
