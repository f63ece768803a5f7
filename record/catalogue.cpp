// The built-in templates: every label is exactly 40 characters, as drawn.
#include "record/catalogue.hpp"

namespace rec {
namespace {

// Dotted labels carry their text to column 38 with dots and close with two blanks. Here 5 blanks,
// 24 characters, 1 blank, 8 dots and 2 blanks make 40. The entry form draws labels from column 1
// and its keyword prompt from column 41, so a longer label would run into the right half of the
// screen.
constexpr const char* kFirstNameMiddleName = "     First name, Middle name: ........  ";
// The dots follow the colon directly, 23 of them; kLastName2, for the club members, puts two
// blanks between and has fewer dots.
constexpr const char* kLastName = "     Last name:.......................  ";
// Indented by five blanks, for the address book and the club members. kTitle2 is the same caption
// with six, so swapping them would put one label out of line with its neighbours.
constexpr const char* kTitle = "     Title:  .........................  ";
constexpr const char* kCompany = "     Company: ........................  ";
constexpr const char* kHomeTelephoneNumber = "     Home telephone number: ..........  ";
constexpr const char* kWorkTelephoneNumber = "     Work telephone number: ..........  ";
constexpr const char* kHomeFacsimileNumber = "     Home facsimile number: ..........  ";
constexpr const char* kWorkFacsimileNumber = "     Work facsimile number: ..........  ";
constexpr const char* kEMail = "     E-mail: .........................  ";
constexpr const char* kHomeAddress = "     Home address: ...................  ";
// Stands for each row a template has no caption for, since every template lists all 23 labels. It
// is forty blanks, not an empty string, so that drawing it covers whatever stood in the label
// column.
constexpr const char* kBlank = "                                        ";
constexpr const char* kCompanyAddress = "     Company address: ................  ";
// For the address book alone; the customers' kLastContact2 is indented one column more.
constexpr const char* kLastContact = "     Last contact: ...................  ";
constexpr const char* kNextContact = "     Next contact: ...................  ";
constexpr const char* kNote = "     Note: ...........................  ";
// From here the labels are indented by six blanks. This one serves both books and magazine
// articles, so a change of wording shows in both forms.
constexpr const char* kAuthor = "      Author: ........................  ";
constexpr const char* kTitle2 = "      Title:  ........................  ";
constexpr const char* kSubTitle = "      Sub-title: .....................  ";
// Shared by books, cassettes and both inventories.
constexpr const char* kCategory = "      Category:  .....................  ";
constexpr const char* kPages = "      Pages:  ........................  ";
constexpr const char* kEdition = "      Edition:  ......................  ";
constexpr const char* kVolume = "      Volume:  .......................  ";
constexpr const char* kIsbn = "      ISBN:  .........................  ";
constexpr const char* kPublisher = "      Publisher:  ....................  ";
// Eight templates share this label, so an edit meant for one of them needs a constant of its own.
constexpr const char* kLocation = "      Location:  .....................  ";
// Books alone use this form, with one blank after the colon; articles, cassettes, coins and stamps
// take kCatalogue2, with two.
constexpr const char* kCatalogue = "      Catalogue #: ...................  ";
// Three spellings of this caption differ only in the blanks around the colon, and the dots make up
// the difference: 19 here, 17 in kDescription2, 18 in kDescription3.
constexpr const char* kDescription = "      Description: ...................  ";
// A label's row comes from its place in the template's list, not from the label: for books this is
// the twentieth, drawn on row 21, for coins the eighteenth, on row 19.
constexpr const char* kComments = "      Comments:  .....................  ";
constexpr const char* kPublication = "      Publication:  ..................  ";
constexpr const char* kPublicationVolume = "      Publication volume:  ...........  ";
constexpr const char* kPublicationNumber = "      Publication number:  ...........  ";
constexpr const char* kIssueMonthRangeOfMonths = "      Issue month/range of months: ...  ";
constexpr const char* kIssueYear = "      Issue year: ....................  ";
// The text takes 28 characters after the indent, which leaves room for one blank and three dots.
constexpr const char* kTitleOfTheArticleColumn = "      Title of the article/column: ...  ";
constexpr const char* kPageRangeOfPages = "      Page/range of pages:  ..........  ";
constexpr const char* kCatalogue2 = "      Catalogue #:  ..................  ";
constexpr const char* kDescription2 = "      Description :  .................  ";
constexpr const char* kArtistS = "      Artist(s): .....................  ";
constexpr const char* kCdAlbumTitle = "      CD/Album Title:  ...............  ";
constexpr const char* kAuthorMusic = "      Author - music:  ...............  ";
constexpr const char* kAuthorLyrics = "      Author - lyrics:  ..............  ";
constexpr const char* kProducer = "      Producer:  .....................  ";
constexpr const char* kYearOfRelease = "      Year of release:  ..............  ";
constexpr const char* kTime = "      Time:  .........................  ";
// Cassettes keep date and cost on one row, where coins and stamps have kDateOfPurchase and kCost
// on two.
constexpr const char* kDateOfPurchaseCost = "      Date of purchase/cost:  ........  ";
constexpr const char* kDescription3 = "      Description:  ..................  ";
// Coins and stamps both open with type, country and denomination; they part at the fourth label,
// kMintDate for the one and kYearOfIssue for the other.
constexpr const char* kType = "      Type:  .........................  ";
constexpr const char* kCountry = "      Country:  ......................  ";
constexpr const char* kDenomination = "      Denomination:  .................  ";
constexpr const char* kMintDate = "      Mint date:  ....................  ";
constexpr const char* kGrade = "      Grade:  ........................  ";
constexpr const char* kDateOfPurchase = "      Date of purchase:  .............  ";
constexpr const char* kCost = "      Cost:  .........................  ";
constexpr const char* kYearOfIssue = "      Year of issue:  ................  ";
// Stamps alone use this one: one blank and 22 dots after the colon, against two blanks and 21 dots
// in kComments.
constexpr const char* kComments2 = "      Comments: ......................  ";
constexpr const char* kVendorId = "      Vendor ID:  ....................  ";
constexpr const char* kVendorName = "      Vendor name:  ..................  ";
constexpr const char* kContact = "      Contact:  ......................  ";
constexpr const char* kAddress = "      Address:  ......................  ";
// Vendors have two numbered telephones and two facsimiles; customers use the unnumbered kTelephone
// and kFacsimile.
constexpr const char* kTelephone1 = "      Telephone 1:  ..................  ";
constexpr const char* kTelephone2 = "      Telephone 2:  ..................  ";
constexpr const char* kFacsimile1 = "      Facsimile 1:  ..................  ";
constexpr const char* kFacsimile2 = "      Facsimile 2:  ..................  ";
constexpr const char* kNotes = "      Notes:  ........................  ";
constexpr const char* kCustomerId = "      Customer ID:  ..................  ";
constexpr const char* kCustomerName = "      Customer name:  ................  ";
constexpr const char* kTelephone = "      Telephone:  ....................  ";
constexpr const char* kFacsimile = "      Facsimile:  ....................  ";
constexpr const char* kOtherContact = "      Other contact:  ................  ";
constexpr const char* kLastContact2 = "      Last contact:  .................  ";
constexpr const char* kEpisodeTitle = "      Episode title:  ................  ";
constexpr const char* kActorsHostsEtc = "      Actors, hosts, etc:  ...........  ";
constexpr const char* kTapeLabelCatalogue = "      Tape label #/Catalogue #:  .....  ";
constexpr const char* kTapeCounter = "      Tape counter #:  ...............  ";
constexpr const char* kTapeLengthMinutes = "      Tape length (minutes):  ........  ";
// The club members' own labels, down to kDues, go back to the indent of five blanks, which is why
// that template can share kTitle with the address book.
constexpr const char* kFirstNameMiddleName2 = "     First name, Middle name:  .......  ";
constexpr const char* kLastName2 = "     Last name:  .....................  ";
constexpr const char* kSpouse = "     Spouse:  ........................  ";
constexpr const char* kAddress2 = "     Address:  .......................  ";
constexpr const char* kDayTelephone = "     Day telephone:  .................  ";
constexpr const char* kEveningTelephone = "     Evening telephone:  .............  ";
constexpr const char* kDateOfBirth = "     Date of birth:  .................  ";
constexpr const char* kMembershipNumber = "     Membership number:  .............  ";
constexpr const char* kDues = "     Dues:  ..........................  ";
constexpr const char* kItem = "      Item:  .........................  ";
// A caption in its own right, not a second spelling of kItem: both inventories show the two on
// rows 2 and 3.
constexpr const char* kItem2 = "      Item #:  .......................  ";
constexpr const char* kQuantity = "      Quantity:  .....................  ";
constexpr const char* kModel = "      Model:  ........................  ";
constexpr const char* kSerial = "      Serial #:  .....................  ";
constexpr const char* kPurchaseDate = "      Purchase date:  ................  ";
constexpr const char* kPurchaseFrom = "      Purchase from:  ................  ";
constexpr const char* kPurchasePrice = "      Purchase price:  ...............  ";
constexpr const char* kWarrantyExp = "      Warranty exp.:  ................  ";
constexpr const char* kNote2 = "      Note:  .........................  ";
// Has no colon, unlike kSerial, and is used by the business inventory alone.
constexpr const char* kSerial2 = "      Serial #  ......................  ";
constexpr const char* kDepreciation = "      Depreciation:  .................  ";
// The second label of the last template, so it is drawn on row 3 with every other label row blank.
constexpr const char* kNoTemplate = "            No template                 ";

// Entry n must stand at index n - 1, because find_template goes by position and does not look at
// the number stored in the entry. The .dat names within one entry may differ in letter case, as
// qkbook.dat and QKbook.dat do, so they name one file only where names are matched without regard
// to case.
constexpr Template kTemplates[kTemplateCount] = {
    {1, "Address book", "QKaddr.dat", "QKaddr.dat", "QKaddr.dat", "QKaddr.idx",
     {kFirstNameMiddleName, kLastName, kTitle, kCompany, kHomeTelephoneNumber, kWorkTelephoneNumber, kHomeFacsimileNumber, kWorkFacsimileNumber, kEMail, kHomeAddress, kBlank, kCompanyAddress, kBlank, kLastContact, kNextContact, kNote, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank}},
    {2, "Books", "qkbook.dat", "QKbook.dat", "qkbook.dat", "QKBook.idx",
     {kAuthor, kBlank, kTitle2, kBlank, kSubTitle, kCategory, kPages, kEdition, kVolume, kIsbn, kPublisher, kLocation, kCatalogue, kDescription, kBlank, kBlank, kBlank, kBlank, kBlank, kComments, kBlank, kBlank, kBlank}},
    {3, "Magazine articles", "qkmaga.dat", "QKmaga.dat", "qkmaga.dat", "QKmaga.idx",
     {kPublication, kBlank, kPublicationVolume, kPublicationNumber, kIssueMonthRangeOfMonths, kIssueYear, kTitleOfTheArticleColumn, kBlank, kAuthor, kPageRangeOfPages, kLocation, kCatalogue2, kDescription2, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kComments, kBlank, kBlank, kBlank}},
    {4, "Music cassettes and CDs", "qkcaset.dat", "QKcaset.dat", "qkcaset.dat", "QKcaset.idx",
     {kArtistS, kBlank, kTitle2, kBlank, kCdAlbumTitle, kCategory, kAuthorMusic, kAuthorLyrics, kProducer, kYearOfRelease, kTime, kLocation, kCatalogue2, kDateOfPurchaseCost, kDescription3, kBlank, kBlank, kBlank, kBlank, kComments, kBlank, kBlank, kBlank}},
    {5, "Coins", "qkcoins.dat", "QKcoins.dat", "qkcoins.dat", "QKcoins.idx",
     {kType, kCountry, kDenomination, kMintDate, kGrade, kDateOfPurchase, kCost, kLocation, kCatalogue2, kDescription3, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kComments, kBlank, kBlank, kBlank, kBlank, kBlank}},
    {6, "Stamps", "qkstamp.dat", "QKstamp.dat", "qkstamp.dat", "QKstamp.idx",
     {kType, kCountry, kDenomination, kYearOfIssue, kDateOfPurchase, kCost, kLocation, kCatalogue2, kDescription3, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kComments2, kBlank, kBlank, kBlank, kBlank}},
    {7, "Vendors", "qkvend.dat", "QKvend.dat", "qkvend.dat", "QKvend.idx",
     {kVendorId, kBlank, kVendorName, kBlank, kContact, kAddress, kBlank, kTelephone1, kTelephone2, kFacsimile1, kFacsimile2, kNotes, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank}},
    {8, "Customers", "qkcust.dat", "QKcust.dat", "qkcust.dat", "QKcust.idx",
     {kCustomerId, kBlank, kCustomerName, kAddress, kBlank, kTelephone, kFacsimile, kOtherContact, kLastContact2, kNotes, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank}},
    {9, "Video tapes", "qkvideo.dat", "QKvideo.dat", "qkvideo.dat", "QKvideo.idx",
     {kTitle2, kBlank, kEpisodeTitle, kBlank, kActorsHostsEtc, kBlank, kTapeLabelCatalogue, kTapeCounter, kTapeLengthMinutes, kDateOfPurchase, kLocation, kComments, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank}},
    {10, "Club members", "qkmembr.dat", "QKmembr.dat", "qkmembr.dat", "QKmembr.idx",
     {kFirstNameMiddleName2, kLastName2, kSpouse, kTitle, kAddress2, kBlank, kDayTelephone, kEveningTelephone, kDateOfBirth, kMembershipNumber, kDues, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kComments, kBlank, kBlank, kBlank, kBlank}},
    {11, "Home inventory", "qkhome.dat", "qkhome.dat", "qkhome.dat", "qkhome.idx",
     {kItem, kItem2, kQuantity, kDescription3, kBlank, kCategory, kLocation, kModel, kSerial, kPurchaseDate, kPurchaseFrom, kPurchasePrice, kWarrantyExp, kNote2, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank}},
    {12, "Business inventory", "qkbusin.dat", "QKbusin.dat", "qkbusin.dat", "QKbusin.idx",
     {kItem, kItem2, kDescription3, kBlank, kBlank, kCategory, kLocation, kBlank, kModel, kSerial2, kPurchaseDate, kPurchaseFrom, kPurchasePrice, kDepreciation, kWarrantyExp, kNote2, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank}},
    {13, "No template", "qknone.dat", "QKnone.dat", "qknone.dat", "QKnone.idx",
     {kBlank, kNoTemplate, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank}},
};

}  // namespace

// Gives null for a missing number and for one outside 1 to kTemplateCount. Otherwise the pointer
// leads into the constant table: it stays valid for the whole run and is not the caller's to free.
const Template* find_template(std::optional<int> number) {
  // The test for an empty optional has to come first, as the two after it read the value.
  if (!number || *number < 1 || *number > kTemplateCount) return nullptr;
  // Numbers count from 1 and the array from 0: number 2, books, is kTemplates[1].
  return &kTemplates[*number - 1];
}

// For callers that need a template whatever the number says; those that must tell a bad number
// from a good one use find_template and test for null.
const Template& template_or_none(std::optional<int> number) {
  const Template* t = find_template(number);
  // The fallback is whichever entry stands last, so a template added after "No template" would
  // take its place here.
  return t ? *t : kTemplates[kTemplateCount - 1];
}

// Picks the spelling of the record file's name that belongs to the given program, and returns it
// as a string of the caller's own.
std::string record_file_name(const Template& t, Program program) {
  switch (program) {
    case Program::view:
      return t.view_file;
    case Program::add:
      return t.add_file;
    case Program::sort:
      return t.sort_file;
  }
  // Reached only by a value that matches none of the cases; it gets the adding program's name, so
  // the function returns a name on every path.
  return t.add_file;
}

}  // namespace rec
