/*
 * Holds one table row of functions and flags per format, and settles which row a file gets.
 * Callers pick a DataFormat through format_for, then fetch its row with format_info and call
 * through its pointers: begin, record for each record, then end when writing, or read when
 * importing. The choice narrows in steps: a format given outright wins, then the path's ending,
 * then, where the input's start is known, its first characters, and CSV last. The table is
 * constant, so the references handed out stay valid.
 */
#include "rectool/formats/data_format.hpp"

#include <array>

#include "rectool/formats/csv_format.hpp"
#include "rectool/formats/json_format.hpp"
#include "rectool/formats/vcard_mapping.hpp"
#include "rectool/formats/vcard_reader.hpp"
#include "rectool/formats/vcard_writer.hpp"
#include "storage/file_names.hpp"

namespace rec::tool {
namespace {

// The table's rows hold spans over these arrays, not copies, so the arrays must last as long as
// the table.
constexpr std::array<std::string_view, 1> kCsvEndings{".csv"};
constexpr std::array<std::string_view, 1> kJsonEndings{".json"};
constexpr std::array<std::string_view, 2> kVcardEndings{".vcf", ".vcard"};

// Stands in as end for formats without a trailer, so that pointer is never null.
void nothing(std::string&, long) {}

// CSV first: a name that ends in no format's extension is CSV.
const std::array<FormatInfo, 3> kFormats{{
    {DataFormat::csv, "csv", kCsvEndings,
     read_csv,
     [](std::string& out, const Template& t) { out += csv_header(t); },
     [](std::string& out, const Template&, long n, const unsigned char* bytes, long, std::string_view) {
       append_csv_row(out, n, bytes);
     },
     nothing, false, false, "U+0000, at which some programs cut the cell",
     "; the file is probably in a spreadsheet's own character set (Windows-1252 or Latin-1): save it as CSV UTF-8"},
    {DataFormat::json, "json", kJsonEndings,
     read_json,
     [](std::string& out, const Template&) { out += '['; },
     [](std::string& out, const Template& t, long n, const unsigned char* bytes, long before, std::string_view) {
       // The separator goes ahead of a record, so none needs to know whether another follows. With
       // no records, begin and end together give "[]" and a line feed.
       out += before == 0 ? "\n" : ",\n";
       append_json_record(out, t, n, bytes);
     },
     [](std::string& out, long written) { out += written == 0 ? "]\n" : "\n]\n"; }, false, false, nullptr, ""},
    {DataFormat::vcard, "vcard", kVcardEndings, read_vcard, [](std::string&, const Template&) {},
     [](std::string& out, const Template& t, long, const unsigned char* bytes, long, std::string_view uid) {
       append_vcard(out, t, bytes, uid);
     },
     nothing, true, true, "a blank, as the screens show it", ""},
}};

std::optional<DataFormat> format_by_name(const std::string& path) {
  auto ends_in = [&](std::string_view extension) {
    // The length test must come first: for "a.c" and ".json", 3 - 5 would wrap and substr would
    // throw.
    return path.size() >= extension.size() &&
           same_name_ignoring_case(path.substr(path.size() - extension.size()), std::string(extension));
  };
  for (const FormatInfo& f : kFormats)
    for (std::string_view extension : f.extensions)
      if (ends_in(extension)) return f.format;
  return std::nullopt;
}

}  // namespace

const FormatInfo& format_info(DataFormat format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return f;
  return kFormats.front();
}

std::vector<std::string> format_names() {
  std::vector<std::string> names;
  for (const FormatInfo& f : kFormats) names.emplace_back(f.name);
  return names;
}

// Compares case exactly, unlike the extensions: "CSV" gives nullopt.
std::optional<DataFormat> format_named(std::string_view name) {
  for (const FormatInfo& f : kFormats)
    if (f.name == name) return f.format;
  return std::nullopt;
}

DataFormat format_for(const std::string& path, std::optional<DataFormat> given) {
  if (given) return *given;
  return format_by_name(path).value_or(DataFormat::csv);
}

DataFormat format_for(const Template& t, const std::string& path, std::optional<DataFormat> given,
                      std::string_view start) {
  // The name outranks the content: "x.csv" stays CSV even if it begins with "[".
  if (!given) given = format_by_name(path);
  if (!given) {
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
    while (!start.empty() && (start[0] == ' ' || start[0] == '\t' || start[0] == '\r' || start[0] == '\n'))
      start.remove_prefix(1);
    // Eleven is the length of "BEGIN:VCARD"; a shorter start gives a shorter head, which cannot
    // match.
    std::string head(start.substr(0, 11));
    for (char& c : head) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (head == "BEGIN:VCARD") given = DataFormat::vcard;
    else if (start.starts_with("{") || start.starts_with("[")) given = DataFormat::json;
  }
  // May still be empty here; the overload called then falls back to CSV.
  return format_for(t, path, given);
}

DataFormat format_for(const Template& t, const std::string& path, std::optional<DataFormat> given) {
  const DataFormat chosen = format_for(path, given);
  // Tested on the final choice, so a vCard format found by name or content meets the same
  // condition as one given.
  if (format_info(chosen).needs_mapping) require_vcard_mapping(t);
  return chosen;
}

}  // namespace rec::tool
