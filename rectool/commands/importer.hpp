#pragma once
// Appending the records of a CSV or JSON file to a template's record file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/catalogue.hpp"
#include "record/record.hpp"
#include "rectool/commands/streams.hpp"
#include "rectool/formats/data_format.hpp"
#include "rectool/formats/import_input.hpp"
#include "storage/file_system.hpp"

namespace rec::tool {

struct ImportOutcome {
  long appended = 0;
  long record_count = 0;      // after the import
  std::string record_file;    // as spelled in the directory
  std::string counter_file;   // "" when the template has none here
  std::string notices;        // what a vCard file lost on the way in, a line each
};

// The records of an import file, checked and turned into their 945 bytes
// in pieces of a fixed size, not yet written anywhere.
struct ImportedRecords {
  std::vector<std::string> pieces;
  long count = 0;
  std::string notices;  // what a vCard file lost on the way in, a line each
};

// Reads the whole input before anything is written: a keyword over 25
// characters, a field over 40, a character without a code page 437 form or
// a malformed file throws ImportError.
ImportedRecords read_import(const Template& t, DataFormat format, ImportInput& input, const std::string& input_name);

// Puts the records behind the template's own, all or none: an import that
// would put records past the largest record number (32,767) throws and
// changes nothing. The record file is replaced in one step by a copy with
// the new records behind the old ones, and a counter file present for the
// template is set to the new record count. No records change nothing.
ImportOutcome append_imported(FileSystem& files, const Template& t, const ImportedRecords& records);

// Both of the above, for a text in memory.
ImportOutcome import_records(FileSystem& files, const Template& t, DataFormat format, std::string_view text,
                             const std::string& input_name);

// input_name is how messages name the file (as the user gave it).
int run_import(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& input_path, const std::string& input_name, Streams streams, bool deleted = false);

}  // namespace rec::tool
