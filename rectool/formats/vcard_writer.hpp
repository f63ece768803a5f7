#pragma once
// Records as vCard 4.0 (RFC 6350): CRLF line ends, lines folded at 75
// octets without splitting a character, text escaped, VERSION right after
// BEGIN, FN always.
#include <string>
#include <string_view>
#include <unordered_map>

#include "record/catalogue.hpp"

namespace rec::tool {

// The UIDs of a record file's cards, handed out in file order. A UID is
// "recmenu-", the template number, "-", the keyword without its trailing
// blanks (letters and digits as they stand, every other byte as "_" and its
// two hex digits), and for the second and later record of one keyword "-"
// and its count: the same for a record whatever else changes in the file,
// new when its keyword is edited, and unique in the file. Only the
// characters that every vdir and CardDAV client keeps as a file name.
class CardUids {
 public:
  explicit CardUids(const Template& t);
  // The UID of the next record in file order (945 bytes).
  std::string next(const unsigned char* record);
  // What every UID of the template begins with.
  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_;
  std::unordered_map<std::string, int> seen_;
};

// Appends the card of one record (945 bytes) of a template with a mapping.
void append_vcard(std::string& out, const Template& t, const unsigned char* bytes, std::string_view uid);

// Appends "name:value" (value already escaped) folded, with CR LF.
void append_folded(std::string& out, std::string_view line);

}  // namespace rec::tool
