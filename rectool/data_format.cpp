/*
 * Picks the file format: a given one wins, then a path ending in .json, and CSV stands for
 * everything else.
 */
#include "data_format.hpp"

#include "file_names.hpp"

namespace rec::tool {

std::optional<DataFormat> format_named(std::string_view name) {
  if (name == "csv") return DataFormat::csv;
  if (name == "json") return DataFormat::json;
  return std::nullopt;
}

DataFormat format_for(const std::string& path, std::optional<DataFormat> given) {
  if (given) return *given;
  const std::string json = ".json";
  // The length test keeps substr's start from wrapping below zero; a path of just .json passes it.
  if (path.size() >= json.size() && same_name_ignoring_case(path.substr(path.size() - json.size()), json))
    return DataFormat::json;
  return DataFormat::csv;
}

}  // namespace rec::tool
