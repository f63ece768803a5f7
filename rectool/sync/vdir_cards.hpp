#pragma once
// The cards of a vdir (a folder of one .vcf file per card, what vdirsyncer
// and khard keep) as the sync reads and writes them.
#include <cstdint>
#include <string>
#include <vector>

#include "record/catalogue.hpp"
#include "record/record.hpp"
#include "storage/file_system.hpp"

namespace rec::tool {

struct VdirCard {
  std::string file;  // its name in the vdir
  std::string uid;
  std::string text;
  std::uint64_t hash = 0;
};

// Every card of the vdir (the names ending in .vcf that are not hidden,
// which are a sync engine's own), each read whole and its UID found; a vdir
// that does not exist yet holds none. Anything the sync cannot trust is
// refused with the file named, before anything is changed: a name that is
// a link, a card file that is not a regular file or cannot be read, two
// cards with one UID.
std::vector<VdirCard> read_vdir(FileSystem& files, const std::string& vdir);

// The card read as a record of the template (which has a vCard mapping).
// What it loses on the way in is added to notices, a line each; a card
// that cannot be read throws, naming the file.
Record card_record(const Template& t, const std::string& vdir, const VdirCard& card, std::string& notices);

// The card of a record, with its UID. Written over an existing card (old),
// it keeps that card's properties the template has no field for (a photo,
// a birthday, categories), so that a rewrite loses nothing the phone holds.
std::string card_text(const Template& t, const Record& r, const std::string& uid, const std::string& old = "");

// A UID no other card has, for a record that goes to the vdir first.
std::string new_card_uid();

// The vdir's name for the card of a new UID.
std::string card_file_name(const std::string& uid);

}  // namespace rec::tool
