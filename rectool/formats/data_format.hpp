#pragma once
// The formats rectool reads and writes, as one table: what tells them apart
// lives in its row, so a command never asks which format it has.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/catalogue.hpp"
#include "rectool/formats/import_input.hpp"
#include "rectool/formats/input_record.hpp"

namespace rec::tool {

enum class DataFormat { csv, json, vcard };

struct FormatInfo {
  DataFormat format;
  std::string_view name;
  std::span<const std::string_view> extensions;  // chosen by the file's name ending in one of these
  // Each record of the input handed to sink.
  void (*read)(ImportInput& input, const std::string& file_name, const Template& t, RecordSink& sink);
  // Written around and for each record; before is how many were written
  // ahead of this one.
  void (*begin)(std::string& out, const Template& t);
  // uid is the record's card UID where the format names cards, else "".
  void (*record)(std::string& out, const Template& t, long number, const unsigned char* bytes, long before,
                 std::string_view uid);
  void (*end)(std::string& out, long written);
  bool needs_mapping;  // only for a template with a vCard mapping
  bool names_cards;    // each record carries a UID (CardUids)
  // How a zero byte inside a text is written, for the notice that says so;
  // null where it is written as itself.
  const char* zero_byte_as;
  // Behind the refusal of text that is not UTF-8: what the file probably is.
  const char* not_utf8_hint;
};

const FormatInfo& format_info(DataFormat format);
// Every format's name, for the command line.
std::vector<std::string> format_names();
std::optional<DataFormat> format_named(std::string_view name);
// The format given, else by the file's extension (".json" is JSON, ".vcf"
// vCard, any other CSV).
DataFormat format_for(const std::string& path, std::optional<DataFormat> given);
// The same for records of t, refused when t cannot be written or read in it.
DataFormat format_for(const Template& t, const std::string& path, std::optional<DataFormat> given);
// For an input that begins with start: the format given, else by the
// extension (".vcard" too), else by its first characters ("BEGIN:VCARD" is
// vCard, "{" or "[" JSON), else CSV.
DataFormat format_for(const Template& t, const std::string& path, std::optional<DataFormat> given,
                      std::string_view start);

}  // namespace rec::tool
