#pragma once
// rectool's commands, working on the current directory; each returns the
// exit status and reports failures by throwing.
#include <optional>
#include <string>

#include "rectool/formats/data_format.hpp"
#include "record/error.hpp"
#include "storage/file_system.hpp"
#include "rectool/commands/labels.hpp"
#include "ports/printer.hpp"
#include "rectool/commands/streams.hpp"

namespace rec::tool {

// The output goes to out_path, or to streams.out when it is "-" or empty.
// With match, only the records find would list for it. With deleted, the
// template's deleted records (its .del file) take the record file's place,
// for export and import alike.
int run_export(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& out_path, Streams streams, const std::optional<std::string>& match = std::nullopt,
               bool deleted = false);
// input_name is how messages name the file (as the user gave it).
int run_import(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& input_path, const std::string& input_name, Streams streams, bool deleted = false);
// 1 when no record holds the text.
int run_find(FileSystem& files, std::optional<int> template_number, const std::string& text, Streams streams);
// The letter in template_path filled once per record (of match, when
// given), to streams.out or, with a printer, to the printer.
int run_format(FileSystem& files, std::optional<int> template_number, const std::string& template_path,
               const std::string& template_name, const std::optional<std::string>& match, Printer* printer,
               Streams streams);
// Mailing labels of the records (of match, when given), as run_format.
int run_labels(FileSystem& files, std::optional<int> template_number, const LabelLayout& layout,
               const std::optional<std::string>& match, Printer* printer, Streams streams);
// 1 when any problem is found.
int run_check(FileSystem& files, Streams streams);

}  // namespace rec::tool
