/*
 * Rewrites UTF-8 text one code point at a time towards what code page 437 can hold. One function
 * only switches the case of letters; the other spells text out through ICU, with currency signs
 * handled apart from the rest. The ICU objects are built on first use and shared by later calls.
 */
#include "rectool/formats/plain_form.hpp"

#include <unicode/curramt.h>
#include <unicode/numfmt.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "record/error.hpp"
#include "rectool/formats/cp437_text.hpp"

namespace rec::tool {
namespace {

// ICU's own rules, kept with its Unicode data: any script to Latin, then
// compatibility forms (™, ½, ligatures) taken apart, then Latin to ASCII.
constexpr const char* kRules = "Any-Latin; NFKD; Latin-ASCII; [:Nonspacing Mark:] Remove; NFC";

// Made once: building the rules takes milliseconds.
icu::Transliterator& transliterator() {
  static const std::unique_ptr<icu::Transliterator> t = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance(kRules, UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !made) fail(code::internal, std::string("the transliterator cannot be made: ") + u_errorName(status));
    return made;
  }();
  return *t;
}

// The ISO code of a currency sign, as CLDR's English reads it before an
// amount; "" when it names none.
std::string currency_code(UChar32 c) {
  static const std::unique_ptr<icu::NumberFormat> format = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::NumberFormat>(icu::NumberFormat::createCurrencyInstance(icu::Locale("en"), status));
  }();
  // Without a format every sign gives "", so the caller leaves it to the transliterator.
  if (!format) return {};
  // The parser needs an amount, so "€" is read as "€1" and gives "EUR".
  icu::UnicodeString amount(c);
  amount += u"1";
  icu::ParsePosition at(0);
  const std::unique_ptr<icu::CurrencyAmount> parsed(format->parseCurrency(amount, at));
  std::string code;
  if (parsed) icu::UnicodeString(parsed->getISOCurrency()).toUTF8String(code);
  return code;
}

}  // namespace

std::string in_a_case_code_page_437_has(std::string_view utf8) {
  const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  icu::UnicodeString out;
  for (int32_t i = 0; i < whole.length(); i = whole.moveIndex32(i, 1)) {
    UChar32 c = whole.char32At(i);
    if (!has_cp437_form(static_cast<char32_t>(c))) {
      // Lower case is tried first: "Ë" becomes "ë", while "γ" becomes "Γ". A character with
      // neither form stays as it is.
      if (has_cp437_form(static_cast<char32_t>(u_tolower(c)))) c = u_tolower(c);
      else if (has_cp437_form(static_cast<char32_t>(u_toupper(c)))) c = u_toupper(c);
    }
    out.append(c);
  }
  std::string text;
  return out.toUTF8String(text);
}

std::string nearest_plain(std::string_view utf8) {
  const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  icu::UnicodeString out, run;
  // Characters are gathered into runs because transliteration rules may look at neighbours.
  auto flush = [&] {
    transliterator().transliterate(run);
    out += run;
    run.remove();
  };
  // Steps by whole code points, so a surrogate pair is never split.
  for (int32_t i = 0; i < whole.length(); i = whole.moveIndex32(i, 1)) {
    const UChar32 c = whole.char32At(i);
    const std::string code = u_charType(c) == U_CURRENCY_SYMBOL ? currency_code(c) : std::string();
    if (code.empty()) {
      run.append(c);
      continue;
    }
    // The text before the sign must go out first to keep the order: "é€" gives "e", then "EUR".
    flush();
    out += icu::UnicodeString::fromUTF8(code);
  }
  // What follows the last currency sign is still in run.
  flush();
  std::string text;
  return out.toUTF8String(text);
}

}  // namespace rec::tool
