#include "rectool/commands/importer.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "record/error.hpp"
#include "rectool/commands/deleted_records.hpp"
#include "rectool/commands/record_source.hpp"
#include "rectool/formats/column_names.hpp"
#include "rectool/formats/cp437_text.hpp"
#include "rectool/formats/input_record.hpp"
#include "storage/counter_file.hpp"
#include "storage/file_names.hpp"
#include "storage/scratch_file.hpp"
#include "storage/counter_check.hpp"
#include "storage/done_but.hpp"

namespace rec::tool {
namespace {

// Turns each input record into its 945 bytes, behind the ones before it,
// in pieces of a fixed size: a growing string would copy all of them at
// every doubling and hold up to twice what it needs.
class RecordBuilder final : public RecordSink {
 public:
  RecordBuilder(const Template& t, const std::string& input_name, const ImportTarget& target)
      : template_(t), input_(input_name), target_(target) {}
  static constexpr long kPieceRecords = 1024;
  std::vector<std::string> pieces;
  long count = 0;

  void take(const InputRecord& record) override {
    // Refused as soon as it is certain, whatever follows: an endless input
    // costs no more than the records that could be written.
    if (const std::string why = past_largest_text(target_.record_file, target_.held, count + 1); !why.empty())
      throw ImportError(why + "; nothing was imported");
    if (count % kPieceRecords == 0) pieces.emplace_back().reserve(static_cast<size_t>(kPieceRecords * kRecordSize));
    std::string& bytes = pieces.back();
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const size_t before = bytes.size();
      const auto s = static_cast<size_t>(slot);
      const SourcePlace at = record.places[s];
      if (!append_cp437(bytes, record.texts[s], problem_)) refuse(at, slot, problem_);
      const size_t length = bytes.size() - before;
      const auto width = static_cast<size_t>(Record::slot_width(slot));
      if (length > width)
        refuse(at, slot, std::to_string(length) + " characters, but it holds at most " + std::to_string(width));
      bytes.append(width - length, ' ');
    }
    ++count;
  }

 private:
  [[noreturn]] void refuse(SourcePlace at, int slot, const std::string& what) {
    throw ImportError(input_, at, slot_description(template_, slot) + ": " + what);
  }
  const Template& template_;
  const std::string& input_;
  const ImportTarget& target_;
  std::string problem_;
};

// Writes the old records and the new ones to a scratch file, which then
// takes the record file's place: a crash leaves one or the other, whole.
void replace_with_appended(FileSystem& files, const std::string& target, const RecordReader* old,
                           const std::vector<std::string>& added) {
  ScratchFile scratch(files, target, scratch_name(target));
  off_t at = 0;
  if (old) {
    std::vector<char> buffer(static_cast<size_t>(kRecordSize) * 1024);
    const long long length = static_cast<long long>(old->count()) * kRecordSize;
    while (at < length) {
      const size_t want = static_cast<size_t>(std::min<long long>(static_cast<long long>(buffer.size()), length - at));
      old->read(buffer.data(), want, at);
      scratch.write(buffer.data(), want, at);
      at += static_cast<off_t>(want);
    }
  }
  for (const std::string& piece : added) {
    scratch.write(piece.data(), piece.size(), at);
    at += static_cast<off_t>(piece.size());
  }
  scratch.commit();
}

// recview reaches no record past the largest number, and recadd adds none:
// an import that would put records there is refused whole.
void refuse_past_largest_import(const std::string& record_file, long before, long added) {
  if (const std::string why = past_largest_text(record_file, before, added); !why.empty())
    throw ImportError(why + "; nothing was imported");
}

}  // namespace

ImportedRecords read_import(const Template& t, DataFormat format, ImportInput& input, const std::string& input_name,
                            const ImportTarget& target) {
  RecordBuilder builder(t, input_name, target);
  ImportedRecords records;
  format_info(format).read(input, input_name, t, builder, records.notices);
  records.pieces = std::move(builder.pieces);
  records.count = builder.count;
  return records;
}

ImportOutcome import_records(FileSystem& files, const Template& t, DataFormat format, std::string_view text,
                             const std::string& input_name) {
  ImportInput input(text);
  return append_imported(files, t, read_import(t, format, input, input_name));
}

ImportOutcome append_imported(FileSystem& files, const Template& t, const ImportedRecords& records) {
  ImportOutcome outcome;
  outcome.notices = records.notices;
  outcome.record_file = record_file_of(files, t);
  const std::string counter = resolve_name(files, t.counter_file);
  require_file_or_absent(files, counter);  // before the records, not after them
  if (exists(files, counter)) outcome.counter_file = counter;
  if (records.count == 0) return outcome;

  long before = 0;
  std::optional<RecordReader> old;
  if (exists(files, outcome.record_file)) {
    old.emplace(files, outcome.record_file);
    // Records written behind a trailing piece would all be cut in the
    // wrong places; the programs themselves overwrite such a piece.
    if (old->trailing_bytes() != 0)
      fail(code::bad_record_number, outcome.record_file + " ends in a trailing piece of " +
                                        std::to_string(old->trailing_bytes()) +
                                        " bytes, not a whole record; nothing was imported (rectool check tells more)");
    before = old->count();
  }
  refuse_past_largest_import(outcome.record_file, before, records.count);
  const long after_count = before + records.count;

  // The counter first, so that no failure leaves it below the records.
  AfterCommit after;
  std::optional<CounterRaise> raised;
  if (!outcome.counter_file.empty()) raised.emplace(files, outcome.counter_file, after_count, after);
  try {
    replace_with_appended(files, outcome.record_file, old ? &*old : nullptr, records.pieces);
  } catch (const DoneBut&) {
    after.failed(std::current_exception());  // the records are in place
  } catch (const Failure& f) {
    if (!raised || raised->take_back()) throw;
    throw Failure(f.code(), std::string(f.what()) + "; " + counter_left_above(outcome.counter_file,
                                                                            static_cast<float>(after_count), before,
                                                                            outcome.record_file));
  }
  outcome.appended = records.count;
  outcome.record_count = after_count;
  after.report(std::to_string(outcome.appended) + (outcome.appended == 1 ? " record was" : " records were") +
               " appended to " + outcome.record_file + ", which now holds " + std::to_string(after_count));
  return outcome;
}

int run_import(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& input_path, const std::string& input_name, Streams streams, bool deleted) {
  const Template& t = records_of(files, template_number, deleted);
  const DataFormat chosen = format_for(t, input_path, format);
  // Read and checked whole before the lock, which a slow input would hold;
  // the records there now bound how many are read (counted again under the
  // lock, where another program may have added some meanwhile).
  ImportTarget target{record_file_of(files, t)};
  struct stat st {};
  if (files.path_status(target.record_file, st, true) == 0 && S_ISREG(st.st_mode))
    target.held = static_cast<long>(st.st_size / kRecordSize);
  const ImportedRecords records = [&] {
    ImportInput input(files, input_path, input_name);
    return read_import(t, chosen, input, input_name, target);
  }();
  // From the reading of the record file to the counter's write.
  const DataLock lock = take_tool_lock(files, streams);
  const ImportOutcome done = append_imported(files, t, records);
  std::string line = "appended " + std::to_string(done.appended) + (done.appended == 1 ? " record" : " records");
  if (done.appended == 0) {
    streams.notices.write(done.notices);
    streams.out.write(line + "; nothing was changed\n");
    return 0;
  }
  line += " to " + done.record_file + ", which now holds " + std::to_string(done.record_count);
  if (!done.counter_file.empty()) line += "; " + done.counter_file + " set to " + std::to_string(done.record_count);
  confirm(streams.notices, done.notices, line);
  confirm(streams.out, line + "\n");
  return 0;
}

}  // namespace rec::tool
