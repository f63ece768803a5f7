#pragma once
// Appending the records of a CSV or JSON file to a template's record file.
#include <cstddef>
#include <string>
#include <string_view>

#include "catalogue.hpp"
#include "data_format.hpp"
#include "file_system.hpp"
#include "record.hpp"

namespace rec::tool {

struct ImportOutcome {
  long appended = 0;
  long record_count = 0;      // after the import
  std::string record_file;    // as spelled in the directory
  std::string counter_file;   // "" when the template has none here
  std::string notices;        // what a vCard file lost on the way in, a line each
};

// The most input one record can take in any format rectool reads, with
// every character escaped (a JSON \u0000, a vCard's quoted-printable UTF-8)
// and room for layout; an input beyond this for the largest number of
// records cannot be imported.
inline constexpr size_t kLargestImportPerRecord = 16 * 1024;
inline constexpr size_t kLargestImport = static_cast<size_t>(kLargestRecordNumber) * kLargestImportPerRecord;

// The whole content of an import file ("-" is standard input); messages
// call it name. An input larger than limit is refused once that much is
// read (at once, for a file whose size says so), with nothing imported.
std::string read_import_file(FileSystem& files, const std::string& path, const std::string& name,
                             size_t limit = kLargestImport);

// Every record of the text is checked before anything is written: a keyword
// over 25 characters, a field over 40, a character without a code page 437
// form or a malformed file throws ImportError and changes nothing, and so
// does an import that would put records past the largest record number
// (32,767). Then the
// record file is replaced in one step by a copy with the new records behind
// the old ones, and a counter file present for the template is set to the
// new record count. A text without records changes nothing.
ImportOutcome import_records(FileSystem& files, const Template& t, DataFormat format, std::string_view text,
                             const std::string& input_name);

// The temporary file the replacement of a record file is written to.
std::string import_temp_name(const std::string& record_file);

}  // namespace rec::tool
