#include "rectool/formats/data_format.hpp"

#include "storage/file_names.hpp"

namespace rec::tool {

std::optional<DataFormat> format_named(std::string_view name) {
  if (name == "csv") return DataFormat::csv;
  if (name == "json") return DataFormat::json;
  if (name == "vcard") return DataFormat::vcard;
  return std::nullopt;
}

DataFormat format_for(const std::string& path, std::optional<DataFormat> given) {
  if (given) return *given;
  auto ends_in = [&](const std::string& extension) {
    return path.size() >= extension.size() &&
           same_name_ignoring_case(path.substr(path.size() - extension.size()), extension);
  };
  if (ends_in(".json")) return DataFormat::json;
  if (ends_in(".vcf")) return DataFormat::vcard;
  return DataFormat::csv;
}

}  // namespace rec::tool
