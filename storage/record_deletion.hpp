#pragma once
// Deleting a record moves it from the record file to the template's
// deleted-records file (the record file's name with .del for .dat, records
// in the same format); undeleting moves it back to the end of the record
// file. The caller holds the data directory's lock throughout.
//
// Each file is put in place whole by one rename (the .del file is appended
// to), in the order that keeps every record somewhere: on a failure the
// files are as the last completed step left them, and a step already done
// on one file is undone when the next one on the other fails, so that no
// record is lost or found in both. The counter file follows last.
#include <optional>
#include <string>

#include "storage/file_system.hpp"
#include "record/record.hpp"

namespace rec {

// "QKaddr.dat" gives "QKaddr.del"; a name without .dat gets .del appended.
std::string deleted_records_name(const std::string& record_file);

enum class Deletion { done, past_the_end, changed };

// Deletes record n of the record file (names as spelled; resolved without
// regard to case). When shown is given, n is where those bytes were read,
// and the record is deleted where it stands now (record_place): another
// program may have changed the file since; when no record can be told to
// be that one, nothing is deleted. A counter file that counted the record (its number at least n)
// goes down by one; a missing one, or one without a number, is left alone.
Deletion delete_record(FileSystem& files, const std::string& record_file, const std::string& counter_file, long n,
                       const Record* shown = nullptr);

// Moves deleted record n back to the end of the record file and sets the
// counter file to the new count. Returns the record's new number, or
// nothing when the .del file holds no record n.
std::optional<long> undelete_record(FileSystem& files, const std::string& record_file, const std::string& counter_file,
                                    long n);

}  // namespace rec
