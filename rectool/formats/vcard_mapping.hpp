#pragma once
// Which vCard property carries each field of the templates that hold
// people and firms. A captioned field takes the blank-label fields beneath
// it as further lines of the same value, so every field has a place.
#include <span>
#include <string>
#include <string_view>

#include "record/catalogue.hpp"

namespace rec::tool {

enum class VcardShape {
  text,         // lines joined by "\n"
  given_name,   // N's given-name component (with the additional names)
  family_name,  // N's family-name component
  organization, // ORG: one component a line
  address,      // ADR: the lines as the street component
};

struct VcardEntry {
  int field;             // 1 to 23: the first field of the value
  std::string_view property;  // as written, upper case
  const char* types;     // the TYPE values written ("" for none)
  VcardShape shape;
};

// The keyword's own property.
inline constexpr std::string_view kKeywordProperty = "X-RECMENU-KEYWORD";
// Names the field a property came from, so that a value finds its way back
// where several fields share one property (two telephones).
inline constexpr std::string_view kFieldParameter = "X-RECMENU-FIELD";

// The template's entries in field order; empty for a template without a
// mapping.
std::span<const VcardEntry> vcard_entries(const Template& t);

// Fails (naming the templates that have one) when the template has none.
void require_vcard_mapping(const Template& t);

// How many fields the value of the entry at field spans: itself and the
// blank-label fields beneath it.
int vcard_span(const Template& t, int field);

}  // namespace rec::tool
