#pragma once
// Appending the records of a CSV or JSON file to a template's record file.
#include <string>
#include <string_view>

#include "catalogue.hpp"
#include "data_format.hpp"
#include "file_system.hpp"

namespace rec::tool {

struct ImportOutcome {
  long appended = 0;
  long record_count = 0;      // after the import
  std::string record_file;    // as spelled in the directory
  std::string counter_file;   // "" when the template has none here
  std::string notices;        // what a vCard file lost on the way in, a line each
};

// The whole content of an import file ("-" is standard input); messages
// call it name.
std::string read_import_file(FileSystem& files, const std::string& path, const std::string& name);

// Every record of the text is checked before anything is written: a keyword
// over 25 characters, a field over 40, a character without a code page 437
// form or a malformed file throws ImportError and changes nothing. Then the
// record file is replaced in one step by a copy with the new records behind
// the old ones, and a counter file present for the template is set to the
// new record count. A text without records changes nothing.
ImportOutcome import_records(FileSystem& files, const Template& t, DataFormat format, std::string_view text,
                             const std::string& input_name);

// The temporary file the replacement of a record file is written to.
std::string import_temp_name(const std::string& record_file);

}  // namespace rec::tool
