#include "rectool/commands/importer.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "record/error.hpp"
#include "rectool/commands/deleted_records.hpp"
#include "rectool/commands/record_source.hpp"
#include "rectool/formats/column_names.hpp"
#include "rectool/formats/cp437_text.hpp"
#include "rectool/formats/input_record.hpp"
#include "storage/counter_file.hpp"
#include "storage/data_file.hpp"
#include "storage/file_names.hpp"
#include "storage/scratch_file.hpp"

namespace rec::tool {

// Turns each input record into its 945 bytes, behind the ones before it,
// in pieces of a fixed size: a growing string would copy all of them at
// every doubling and hold up to twice what it needs.
class RecordBuilder final : public RecordSink {
 public:
  RecordBuilder(const Template& t, Unmappable unmappable) : template_(t), unmappable_(unmappable) {}
  static constexpr long kPieceRecords = 1024;
  std::vector<std::string> pieces;
  long count = 0;
  std::string notices;
  std::string input;  // the name of the file being read
  std::string_view not_utf8_hint;  // its format's

  void take(const InputRecord& record) override {
    // Several inputs together are bounded by the records, not their sizes.
    if (count == kLargestRecordNumber)
      throw ImportError("the inputs hold more than the " + std::to_string(kLargestRecordNumber) +
                        " records the programs can reach; nothing was imported");
    if (count % kPieceRecords == 0) pieces.emplace_back().reserve(static_cast<size_t>(kPieceRecords * kRecordSize));
    std::string& bytes = pieces.back();
    notes_ = record.notes;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const size_t before = bytes.size();
      const auto s = static_cast<size_t>(slot);
      const SourcePlace at = record.places[s];
      replaced_.clear();
      const bool done = unmappable_ == Unmappable::replace
                            ? append_cp437_replacing(bytes, record.texts[s], problem_, replaced_)
                            : append_cp437(bytes, record.texts[s], problem_);
      if (!done) refuse(at, slot, problem_.ends_with("is not valid UTF-8") ? problem_ + std::string(not_utf8_hint) : problem_);
      for (const Replacement& r : replaced_)
        note(at, slot, "character " + std::to_string(r.character) + ", '" + r.from + "', replaced by '" + r.to + "'");
      const size_t length = bytes.size() - before;
      const auto width = static_cast<size_t>(Record::slot_width(slot));
      if (length > width && !replaced_.empty()) {
        // Longer only for its replacements: cut, as a long vCard value is.
        note(at, slot, "cut to " + std::to_string(width) + " characters; " + std::to_string(length - width) + " left out");
        bytes.resize(before + width);
      } else if (length > width) {
        refuse(at, slot, std::to_string(length) + " characters, but it holds at most " + std::to_string(width));
      }
      bytes.append(before + width - bytes.size(), ' ');
    }
    // In line order, as the file is read.
    std::stable_sort(notes_.begin(), notes_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& note : notes_) notices += note.second;
    ++count;
  }

 private:
  [[noreturn]] void refuse(SourcePlace at, int slot, const std::string& what) {
    throw ImportError(input, at, slot_description(template_, slot) + ": " + what);
  }
  void note(SourcePlace at, int slot, const std::string& what) {
    notes_.emplace_back(at.line, input + ":" + std::to_string(at.line) + ": " + slot_description(template_, slot) + ": " + what + "\n");
  }
  const Template& template_;
  Unmappable unmappable_;
  std::string problem_;
  std::vector<Replacement> replaced_;
  std::vector<std::pair<long, std::string>> notes_;
};

namespace {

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

ImportReader::ImportReader(const Template& t, Unmappable unmappable)
    : template_(t), builder_(std::make_unique<RecordBuilder>(t, unmappable)) {}
ImportReader::~ImportReader() = default;

void ImportReader::read(DataFormat format, ImportInput& input, const std::string& input_name) {
  const FormatInfo& info = format_info(format);
  builder_->input = input_name;
  builder_->not_utf8_hint = info.not_utf8_hint;
  info.read(input, input_name, template_, *builder_);
}

ImportedRecords ImportReader::finish() {
  ImportedRecords records;
  records.pieces = std::move(builder_->pieces);
  records.count = builder_->count;
  records.notices = std::move(builder_->notices);
  return records;
}

ImportedRecords read_import(const Template& t, DataFormat format, ImportInput& input, const std::string& input_name) {
  ImportReader reader(t);
  reader.read(format, input, input_name);
  return reader.finish();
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

namespace {

bool is_directory(FileSystem& files, const std::string& path) {
  struct stat st {};
  return path != "-" && files.path_status(path, st, true) == 0 && S_ISDIR(st.st_mode);
}

// The cards of a vdir, a file each: the names ending in .vcf, in name
// order, hidden ones (a syncing program's own) left out.
std::vector<std::string> cards_of(FileSystem& files, const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  if (files.list(dir, names) < 0) fail_errno(errno, "cannot read the directory " + name);
  std::erase_if(names, [](const std::string& n) {
    return n.starts_with(".") || n.size() < 5 || !same_name_ignoring_case(n.substr(n.size() - 4), ".vcf");
  });
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

int run_import(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& input_path, const std::string& input_name, Streams streams, bool deleted) {
  return run_import(files, template_number, format, {{input_path, input_name}}, streams, deleted);
}

int run_import(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::vector<ImportSource>& inputs, Streams streams, bool deleted, Unmappable unmappable) {
  const Template& t = records_of(files, template_number, deleted);
  // Read and checked whole before the lock, which a slow input would hold.
  ImportReader reader(t, unmappable);
  for (const ImportSource& source : inputs) {
    if (is_directory(files, source.path)) {
      const DataFormat chosen = format_for(t, ".vcf", format ? format : DataFormat::vcard);
      for (const std::string& card : cards_of(files, source.path, source.name)) {
        ImportInput input(files, source.path + "/" + card, source.name + "/" + card);
        reader.read(chosen, input, source.name + "/" + card);
      }
      continue;
    }
    ImportInput input(files, source.path, source.name);
    input.more(0);  // its first bytes tell the format where its name does not
    reader.read(format_for(t, source.path, format, input.held()), input, source.name);
  }
  const ImportedRecords records = reader.finish();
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
