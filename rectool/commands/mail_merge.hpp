#pragma once
// Letters from records: a text with placeholders, filled once per record.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/printer.hpp"
#include "record/catalogue.hpp"
#include "rectool/commands/streams.hpp"

namespace rec::tool {

// A template text taken apart into literal pieces and record slots.
class MergeTemplate {
 public:
  // {{keyword}}, {{1}} to {{23}}, or a caption as the CSV header spells it
  // (its final colon may be left off); blanks inside the braces do not
  // count. An unknown placeholder, or "{{" without "}}" on its line, throws
  // naming file_name and the line. An empty text is refused too.
  MergeTemplate(const Template& t, std::string_view text, const std::string& file_name);
  // Appends the text with the record's slots, their trailing blanks trimmed.
  void fill(std::string& out, const unsigned char* record) const;

 private:
  struct Piece {
    std::string text;  // literal, when slot < 0
    int slot = -1;
  };
  std::vector<Piece> pieces_;
};

// The letter in template_path filled once per record (of match, when
// given), to streams.out or, with a printer, to the printer.
int run_format(FileSystem& files, std::optional<int> template_number, const std::string& template_path,
               const std::string& template_name, const std::optional<std::string>& match, Printer* printer,
               Streams streams);

}  // namespace rec::tool
