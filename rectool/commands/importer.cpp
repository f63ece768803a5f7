#include "rectool/commands/importer.hpp"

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

namespace rec::tool {
namespace {

// Turns each input record into its 945 bytes, behind the ones before it,
// in pieces of a fixed size: a growing string would copy all of them at
// every doubling and hold up to twice what it needs.
class RecordBuilder final : public RecordSink {
 public:
  RecordBuilder(const Template& t, const std::string& input_name) : template_(t), input_(input_name) {}
  static constexpr long kPieceRecords = 1024;
  std::vector<std::string> pieces;
  long count = 0;

  void take(const InputRecord& record) override {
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
void refuse_past_largest(const std::string& record_file, long before, long added) {
  if (before + added <= kLargestRecordNumber) return;
  throw ImportError(std::to_string(added) + (added == 1 ? " record" : " records") + " behind the " +
                    std::to_string(before) + " of " + record_file + " would make " + std::to_string(before + added) +
                    ", more than the " + std::to_string(kLargestRecordNumber) +
                    " the programs can reach; nothing was imported");
}

}  // namespace

ImportedRecords read_import(const Template& t, DataFormat format, ImportInput& input, const std::string& input_name) {
  RecordBuilder builder(t, input_name);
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
  refuse_past_largest(outcome.record_file, before, records.count);
  replace_with_appended(files, outcome.record_file, old ? &*old : nullptr, records.pieces);
  outcome.appended = records.count;
  outcome.record_count = before + records.count;

  if (!outcome.counter_file.empty()) {
    try {
      write_counter(files, outcome.counter_file, outcome.record_count);
    } catch (const Failure& f) {
      const std::string appended = outcome.appended == 1 ? "1 record was" : std::to_string(outcome.appended) + " records were";
      throw Failure(f.code(), std::string(f.what()) + "; " + appended + " appended to " + outcome.record_file + ", but " +
                                  outcome.counter_file + " still holds the count from before: set it to " +
                                  std::to_string(outcome.record_count));
    }
  }
  return outcome;
}

int run_import(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& input_path, const std::string& input_name, Streams streams, bool deleted) {
  const Template& t = records_of(files, template_number, deleted);
  const DataFormat chosen = format_for(t, input_path, format);
  // Read and checked whole before the lock, which a slow input would hold.
  const ImportedRecords records = [&] {
    ImportInput input(files, input_path, input_name);
    return read_import(t, chosen, input, input_name);
  }();
  // From the reading of the record file to the counter's write.
  const DataLock lock = take_tool_lock(files, streams);
  const ImportOutcome done = append_imported(files, t, records);
  streams.notices.write(done.notices);
  std::string line = "appended " + std::to_string(done.appended) + (done.appended == 1 ? " record" : " records");
  if (done.appended == 0) {
    line += "; nothing was changed";
  } else {
    line += " to " + done.record_file + ", which now holds " + std::to_string(done.record_count);
    if (!done.counter_file.empty()) line += "; " + done.counter_file + " set to " + std::to_string(done.record_count);
  }
  streams.out.write(line + "\n");
  return 0;
}

}  // namespace rec::tool
