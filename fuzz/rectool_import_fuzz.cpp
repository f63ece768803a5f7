// rectool import of any CSV, JSON or vCard text onto a record file that
// already holds records, and export then import of any 945 bytes. An import
// either fails with a Failure and leaves every file as it was, or appends
// exactly what it reports behind the old records and sets the counter; what
// it wrote exports and imports again to the same bytes. A record goes out as
// a vCard and comes back the same, zero bytes as blanks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "record/catalogue.hpp"
#include "storage/counter_file.hpp"
#include "record/error.hpp"
#include "rectool/commands/exporter.hpp"
#include "fuzz_console.hpp"
#include "rectool/commands/importer.hpp"
#include "record/record.hpp"
#include "rectool/commands/text_sink.hpp"
#include "rectool/formats/vcard_mapping.hpp"

using namespace rec;
using namespace rec::tool;
using rec::fuzz::broken;

namespace {

constexpr size_t kRecord = static_cast<size_t>(kRecordSize);

// The template's records exported in the format, and the text imported
// into a directory of nothing else; the record file it made ("" if none).
std::string export_then_import(const Template& t, const std::string& records, DataFormat format) {
  fuzz::MemoryFiles from;
  from.files[record_file_name(t, Program::add)] = records;
  StringSink text, notices;
  export_records(from, t, format, text, notices);
  fuzz::MemoryFiles to;
  import_records(to, t, format, text.text, "exported");
  const auto it = to.files.find(record_file_name(t, Program::add));
  return it == to.files.end() ? std::string() : it->second;
}

// CSV leaves out each text's trailing blanks and zero bytes; the import
// fills a text with blanks.
FUZZ_CHECK std::string as_csv_keeps_it(std::string record) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<size_t>(Record::slot_offset(slot));
    auto end = at + static_cast<size_t>(Record::slot_width(slot));
    while (end > at && (record[end - 1] == ' ' || record[end - 1] == '\0')) record[--end] = ' ';
  }
  return record;
}

FUZZ_CHECK void round_trip(const uint8_t* data, size_t size, const Template& t) {
  std::string record(reinterpret_cast<const char*>(data), std::min(size, kRecord));
  record.resize(kRecord, ' ');
  if (export_then_import(t, record, DataFormat::json) != record) broken("JSON does not give the 945 bytes back");
  if (export_then_import(t, record, DataFormat::csv) != as_csv_keeps_it(record))
    broken("CSV does not give the record back but for trailing blanks");
  // vCard shows a zero byte as the blank the screens show; the rest comes back.
  if (!vcard_entries(t).empty()) {
    std::string shown = record;
    std::replace(shown.begin(), shown.end(), '\0', ' ');
    if (export_then_import(t, record, DataFormat::vcard) != shown)
      broken("vCard does not give the record back but for zero bytes");
  }
}

FUZZ_CHECK void import_onto(const std::string& text, const Template& t, DataFormat format, int old_count, bool counter) {
  fuzz::MemoryFiles files;
  const std::string record_name = record_file_name(t, Program::add);
  std::string old;
  for (int i = 1; i <= old_count; ++i) {
    std::string r(kRecord, ' ');
    r.replace(0, 7, "Keep " + std::to_string(i) + " ");
    old += r;
  }
  if (old_count > 0) files.files[record_name] = old;
  if (counter) files.files[t.counter_file] = counter_line(old_count);
  const auto before = files.files;

  ImportOutcome done;
  try {
    done = import_records(files, t, format, text, "input");
  } catch (const Failure&) {
    if (files.files != before) broken("a failed import changed the files");
    return;
  }
  if (done.appended == 0) {
    if (files.files != before) broken("an import of no records changed the files");
    return;
  }
  const auto it = files.files.find(record_name);
  if (it == files.files.end()) broken("the record file is missing after the import");
  const std::string& now = it->second;
  if (now.size() != (static_cast<size_t>(old_count) + static_cast<size_t>(done.appended)) * kRecord)
    broken("the record file's size is not the old records plus those reported");
  if (now.compare(0, old.size(), old) != 0) broken("an old record changed");
  if (done.record_count != old_count + done.appended) broken("the reported count is wrong");
  if (counter && files.files[t.counter_file] != counter_line(done.record_count)) broken("the counter was not set");
  if (!counter && files.files.count(t.counter_file)) broken("a counter file was made");
  if (files.files.size() != before.size() + (old_count > 0 ? 0 : 1)) broken("a file was left behind");
  // What was written is data the programs hold like any other.
  const std::string added = now.substr(old.size());
  if (export_then_import(t, added, DataFormat::json) != added) broken("the imported records do not round-trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: what to do and on which template; second: the records and
  // counter already there. The rest is the input.
  const int what = data[0] % 4;
  const int old_count = data[1] % 3;
  const bool counter = (data[1] & 4) != 0;
  data += 2;
  size -= 2;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    if (what == 3) {
      round_trip(data, size, *find_template(1 + data[-2] / 4 % 13));
    } else if (what == 2) {
      static constexpr int kWithCards[] = {1, 7, 8, 10};  // the templates vCards map onto
      import_onto(text, *find_template(kWithCards[data[-2] / 4 % 4]), DataFormat::vcard, old_count, counter);
    } else {
      import_onto(text, *find_template(1 + data[-2] / 4 % 13), what == 0 ? DataFormat::csv : DataFormat::json,
                  old_count, counter);
    }
  } catch (const Failure& f) {
    broken(std::string("an unexpected failure: ") + f.what());
  }
  return 0;
}
