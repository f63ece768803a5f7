#pragma once
// Writing every record of a template's record file, in file order, in one
// of the formats.
#include <optional>
#include <string>

#include "record/catalogue.hpp"
#include "rectool/commands/record_selection.hpp"
#include "rectool/commands/streams.hpp"
#include "rectool/commands/text_sink.hpp"
#include "rectool/formats/data_format.hpp"
#include "storage/file_system.hpp"

namespace rec::tool {

// CSV: a header row, then one row per record with each text's trailing
// blanks and zero bytes trimmed. JSON: every byte. A trailing piece is left
// out and reported to notices. Only the records selected are written.
// Returns the number of records written.
long export_records(FileSystem& files, const Template& t, DataFormat format, TextSink& out, TextSink& notices,
                    const RecordSelection& selected = RecordSelection(std::nullopt));

// The output goes to out_path, or to streams.out when it is "-" or empty.
// With match, only the records find would list for it. With deleted, the
// template's deleted records (its .del file) take the record file's place,
// for export and import alike. With vdir (vCard only), the cards go into
// that directory, a file each, and out_path is not used.
int run_export(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& out_path, Streams streams, const std::optional<std::string>& match = std::nullopt,
               bool deleted = false, const std::string& vdir = "");

}  // namespace rec::tool
