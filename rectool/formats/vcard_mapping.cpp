/*
 * Ties template fields to vCard properties through fixed tables, and tells the reader and the
 * writer which entries a template has and how many fields each covers. The writer emits properties
 * in table order; the reader searches the same table for a free entry that fits, so order settles
 * ties. A field number missing from a table is reached only through the span of the entry before
 * it.
 */
#include "rectool/formats/vcard_mapping.hpp"

#include <array>

#include "rectool/formats/column_names.hpp"
#include "record/error.hpp"
#include "record/record.hpp"

namespace rec::tool {
namespace {

using S = VcardShape;

// N is read or written only when both a given and a family entry exist. A TEL without types
// matches 5 and 6 equally badly, so it lands in 5 while that is free.
constexpr std::array kAddressBook{
    VcardEntry{1, "N", "", S::given_name},
    VcardEntry{2, "N", "", S::family_name},
    VcardEntry{3, "TITLE", "", S::text},
    VcardEntry{4, "ORG", "", S::organization},
    VcardEntry{5, "TEL", "home,voice", S::text},
    VcardEntry{6, "TEL", "work,voice", S::text},
    VcardEntry{7, "TEL", "home,fax", S::text},
    VcardEntry{8, "TEL", "work,fax", S::text},
    VcardEntry{9, "EMAIL", "", S::text},
    VcardEntry{10, "ADR", "home", S::address},
    VcardEntry{12, "ADR", "work", S::address},
    VcardEntry{14, "X-RECMENU-LAST-CONTACT", "", S::text},
    VcardEntry{15, "X-RECMENU-NEXT-CONTACT", "", S::text},
    VcardEntry{16, "NOTE", "", S::text},
};

// Fields 8 and 9 share their types, as do 10 and 11: X-RECMENU-FIELD alone tells them apart on the
// way back, and without it the first free one is filled.
constexpr std::array kVendors{
    VcardEntry{1, "X-RECMENU-VENDOR-ID", "", S::text},
    VcardEntry{3, "ORG", "", S::organization},
    VcardEntry{5, "RELATED", "contact", S::text},
    VcardEntry{6, "ADR", "work", S::address},
    VcardEntry{8, "TEL", "work,voice", S::text},
    VcardEntry{9, "TEL", "work,voice", S::text},
    VcardEntry{10, "TEL", "work,fax", S::text},
    VcardEntry{11, "TEL", "work,fax", S::text},
    VcardEntry{12, "NOTE", "", S::text},
};

constexpr std::array kCustomers{
    VcardEntry{1, "X-RECMENU-CUSTOMER-ID", "", S::text},
    VcardEntry{3, "ORG", "", S::organization},
    VcardEntry{4, "ADR", "work", S::address},
    VcardEntry{6, "TEL", "work,voice", S::text},
    VcardEntry{7, "TEL", "work,fax", S::text},
    VcardEntry{8, "RELATED", "contact", S::text},
    VcardEntry{9, "X-RECMENU-LAST-CONTACT", "", S::text},
    VcardEntry{10, "NOTE", "", S::text},
};

constexpr std::array kClubMembers{
    VcardEntry{1, "N", "", S::given_name},
    VcardEntry{2, "N", "", S::family_name},
    VcardEntry{3, "RELATED", "spouse", S::text},
    VcardEntry{4, "TITLE", "", S::text},
    VcardEntry{5, "ADR", "home", S::address},
    VcardEntry{7, "TEL", "work,voice", S::text},
    VcardEntry{8, "TEL", "home,voice", S::text},
    VcardEntry{9, "BDAY", "", S::text},
    VcardEntry{10, "X-RECMENU-MEMBERSHIP-NUMBER", "", S::text},
    VcardEntry{11, "X-RECMENU-DUES", "", S::text},
    VcardEntry{19, "NOTE", "", S::text},
};

}  // namespace

// The result views static arrays, so a caller may keep it. A new case also needs its template
// named in the message below.
std::span<const VcardEntry> vcard_entries(const Template& t) {
  switch (t.number) {
    case 1: return kAddressBook;
    case 7: return kVendors;
    case 8: return kCustomers;
    case 10: return kClubMembers;
    default: return {};
  }
}

void require_vcard_mapping(const Template& t) {
  if (vcard_entries(t).empty())
    fail(code::illegal_function_call, "template " + std::to_string(t.number) + " (" + t.name +
                                          ") has no vCard mapping; vCards are written and read for templates 1 "
                                          "(Address book), 7 (Vendors), 8 (Customers) and 10 (Club members)");
}

int vcard_span(const Template& t, int field) {
  // Asked for every field of every card: worked out once per template.
  static const auto spans = [] {
    // Row and column 0 stay zero, so numbers index directly; callers must keep to templates 1 to
    // 13 and fields 1 to kFieldCount.
    std::array<std::array<int, kFieldCount + 1>, 14> table{};
    for (int number = 1; number <= 13; ++number) {
      const Template& each = *find_template(number);
      for (int k = 1; k <= kFieldCount; ++k) {
        // Labels count from 0, so labels[last] belongs to the field after last. With 11 blank and
        // 12 captioned, field 10 stops at last = 11 and spans 2.
        int last = k;
        while (last < kFieldCount && caption_of(each.labels[static_cast<size_t>(last)]).empty()) ++last;
        table[static_cast<size_t>(number)][static_cast<size_t>(k)] = last - k + 1;
      }
    }
    return table;
  }();
  return spans[static_cast<size_t>(t.number)][static_cast<size_t>(field)];
}

}  // namespace rec::tool
