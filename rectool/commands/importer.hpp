#pragma once
// Appending the records of a CSV or JSON file to a template's record file.
#include <cstddef>
#include <memory>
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
  std::string notices;        // what the input lost or had replaced on the way in, a line each
};

// The records of an import file, checked and turned into their 945 bytes
// in pieces of a fixed size, not yet written anywhere.
struct ImportedRecords {
  std::vector<std::string> pieces;
  long count = 0;
  std::string notices;  // what the input lost or had replaced on the way in, a line each
};

// How an import takes a character that code page 437 has no form for.
enum class Unmappable {
  refuse,   // the whole input, naming the character and its place
  replace,  // by its nearest plain form, each replacement told
};

class RecordBuilder;

// Reads import files one after another into one set of records, all of
// them checked before any is written: a keyword over 25 characters, a
// field over 40, a character without a code page 437 form (unless
// replaced) or a malformed file throws ImportError.
class ImportReader {
 public:
  explicit ImportReader(const Template& t, Unmappable unmappable = Unmappable::refuse);
  ~ImportReader();
  ImportReader(const ImportReader&) = delete;
  ImportReader& operator=(const ImportReader&) = delete;

  // input_name is how messages name the input.
  void read(DataFormat format, ImportInput& input, const std::string& input_name);
  // The records of every input read, in order.
  ImportedRecords finish();

 private:
  const Template& template_;
  std::unique_ptr<RecordBuilder> builder_;
};

// One input, read by ImportReader: reads the whole input before anything is written: a keyword over 25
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

// One file to import, or a vdir; name is how messages call it (as the user
// gave it).
struct ImportSource {
  std::string path, name;
};

// Reads every input (a directory as a vdir, its .vcf files in name order;
// "-" standard input), each in the format given, else by its extension,
// else by its first characters; then appends all their records or none.
int run_import(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::vector<ImportSource>& inputs, Streams streams, bool deleted = false,
               Unmappable unmappable = Unmappable::refuse);
// input_name is how messages name the file (as the user gave it).
int run_import(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& input_path, const std::string& input_name, Streams streams, bool deleted = false);

}  // namespace rec::tool
