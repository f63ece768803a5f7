#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace rec::tool {

enum class DataFormat { csv, json, vcard };

std::optional<DataFormat> format_named(std::string_view name);
// The format given, else by the file's extension (".json" is JSON, ".vcf"
// vCard, any other CSV).
DataFormat format_for(const std::string& path, std::optional<DataFormat> given);

}  // namespace rec::tool
