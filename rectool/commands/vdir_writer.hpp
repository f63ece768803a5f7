#pragma once
// A template's cards as a vdir: a directory of one vCard file a card, named
// by its UID, as khard and vdirsyncer keep address books.
#include <string>

#include "record/catalogue.hpp"
#include "storage/file_system.hpp"
#include "rectool/commands/record_selection.hpp"
#include "rectool/commands/record_source.hpp"

namespace rec::tool {

struct VdirOutcome {
  long written = 0;    // new or changed
  long unchanged = 0;  // already there, byte for byte, and left untouched
  long removed = 0;    // written by an earlier export, no longer in the file
};

// Writes the card of each selected record of source into dir (made when
// missing) as UID.vcf, each replaced whole and only where its bytes change,
// so that a syncing program sees as changed only what changed. Then removes
// the files of dir that carry this template's UID prefix and name no record
// of the file at all: cards another program put there are never touched.
VdirOutcome write_vdir(FileSystem& files, const Template& t, const RecordReader& source,
                       const RecordSelection& selected, const std::string& dir);

}  // namespace rec::tool
