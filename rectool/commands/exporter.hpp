#pragma once
// Writing every record of a template's record file, in file order, in one
// of the formats.
#include "record/catalogue.hpp"
#include "rectool/formats/data_format.hpp"
#include "storage/file_system.hpp"
#include "rectool/commands/record_selection.hpp"
#include "rectool/commands/text_sink.hpp"

namespace rec::tool {

// CSV: a header row, then one row per record with each text's trailing
// blanks and zero bytes trimmed. JSON: every byte. A trailing piece is left
// out and reported to notices. Only the records selected are written.
// Returns the number of records written.
long export_records(FileSystem& files, const Template& t, DataFormat format, TextSink& out, TextSink& notices,
                    const RecordSelection& selected = RecordSelection(std::nullopt));

}  // namespace rec::tool
