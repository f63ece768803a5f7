#pragma once
// The content lines of a vCard file, as phones and mail clients write them
// (versions 2.1, 3.0 and 4.0): folded lines joined, the name, the
// parameters and the value taken apart, quoted-printable and other
// character sets turned into UTF-8.
#include <string>
#include <string_view>
#include <vector>

#include "rectool/formats/import_input.hpp"

namespace rec::tool {

struct ContentLine {
  long line = 0;             // where it begins in the file
  std::string name;          // upper case, without a group ("item1.")
  std::string types;         // TYPE values, lower case, as ",work,voice," (2.1's bare ones too)
  std::string value_type;    // VALUE, lower case
  std::string encoding;      // ENCODING, lower case ("quoted-printable", "b", ...)
  std::string charset;       // CHARSET as given
  int field = 0;             // our X-RECMENU-FIELD, 0 when absent or not a number
  // Quoted-printable and the character set undone, escapes kept; it points
  // into the reader, valid until its next line.
  std::string_view value;

  bool has_type(std::string_view type) const;
};

// Splits a file into logical lines and parses each. A malformed line (no
// colon, a parameter quote never closed, an unknown character set) throws
// ImportError naming file_name and the line.
class ContentLineReader {
 public:
  ContentLineReader(ImportInput& input, std::string file_name);
  ContentLineReader(std::string_view text, std::string file_name);
  // False at the end; empty lines are passed over.
  bool next(ContentLine& out);

 private:
  bool read_line(ContentLine& out);
  bool next_physical(std::string_view& line, long& number);

  HeldText in_;
  std::string file_;
  long line_ = 0;
  std::string logical_;
  std::vector<std::string_view> values_;  // of one parameter, into logical_
  std::string decoded_;                    // a value that had to be decoded
};

// ASCII letters in upper case, as names and parameters compare.
std::string upper(std::string_view s);

// The text of a value with \\ \, \; \n (and \N) undone, into out.
void vcard_unescape(std::string_view value, std::string& out);
std::string vcard_unescaped(std::string_view value);

// A structured value's components (split at unescaped semicolons), each a
// list of values (split at unescaped commas), each unescaped.
std::vector<std::vector<std::string>> vcard_components(std::string_view value);
// The same into out, whose room is used again.
void vcard_components(std::string_view value, std::vector<std::vector<std::string>>& out);

}  // namespace rec::tool
