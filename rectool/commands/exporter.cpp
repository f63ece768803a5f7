#include "rectool/commands/exporter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "record/error.hpp"
#include "rectool/formats/column_names.hpp"
#include "rectool/commands/deleted_records.hpp"
#include "storage/output_guard.hpp"
#include "rectool/commands/record_source.hpp"
#include "rectool/commands/vdir_writer.hpp"
#include "rectool/formats/vcard_writer.hpp"

namespace rec::tool {
namespace {

constexpr size_t kFlushAt = 1 << 20;

bool is_device_or_pipe(FileSystem& files, const std::string& path) {
  struct stat st {};
  return files.path_status(path, st, true) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// A zero byte inside a text (not among the trailing ones, which are
// trimmed with the blanks) is written as the format can, and told.
void note_zero_bytes(std::string& notices, const Template& t, long number, const unsigned char* bytes, const char* as) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const unsigned char* p = bytes + Record::slot_offset(slot);
    int n = Record::slot_width(slot);
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
    if (std::memchr(p, 0, static_cast<size_t>(n)))
      notices += "record " + std::to_string(number) + ", " + slot_description(t, slot) + ": a zero byte, written as " +
                 as + "\n";
  }
}

}  // namespace

long export_records(FileSystem& files, const Template& t, DataFormat format, TextSink& out, TextSink& notices,
                    const RecordSelection& selected) {
  // No record file is no records: the header alone is a form to fill in.
  RecordReader source(files, record_file_of(files, t), RecordReader::Absent::is_empty);
  std::string buffer;
  std::string zero_bytes;  // a notice for each field whose zero byte cannot go out as it is
  buffer.reserve(kFlushAt + 8192);
  long written = 0;
  const FormatInfo& writer = format_info(format);
  // Counted over every record, so that a card's UID is the same whatever
  // --match leaves out.
  std::optional<CardUids> uids;
  if (writer.names_cards) uids.emplace(t);
  std::string uid;
  writer.begin(buffer, t);
  source.for_each_record([&](long n, const unsigned char* bytes) {
    if (uids) uid = uids->next(bytes);
    if (!selected(bytes)) return;
    writer.record(buffer, t, n, bytes, written, uid);
    if (writer.zero_byte_as) note_zero_bytes(zero_bytes, t, n, bytes, writer.zero_byte_as);
    ++written;
    // The buffer passed on as it fills.
    if (buffer.size() >= kFlushAt) out.write(buffer), buffer.clear();
  });
  writer.end(buffer, written);
  out.write(buffer);
  notices.write(zero_bytes);
  if (const std::string notice = trailing_piece_notice(source); !notice.empty()) notices.write(notice);
  return written;
}

int run_export(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& out_path, Streams streams, const std::optional<std::string>& match, bool deleted,
               const std::string& vdir) {
  const Template& t = records_of(files, template_number, deleted);
  if (!vdir.empty() && format && *format != DataFormat::vcard)
    fail(code::illegal_function_call, "--vdir writes vCards: leave out --format or give --format vcard");
  const DataFormat chosen = format_for(t, out_path, vdir.empty() ? format : DataFormat::vcard);
  const RecordSelection selected(match);
  // As find: a --match that selects nothing is an answer, and leaves no file.
  auto status = [&](long written) { return match && written == 0 ? 1 : 0; };
  if (!vdir.empty()) {
    // Not a missing file taken as none: that would remove every card.
    require_record_file(files, t);
    RecordReader source(files, record_file_of(files, t));
    const VdirOutcome done = write_vdir(files, t, source, selected, vdir);
    streams.out.write(vdir + ": " + std::to_string(done.written) + " cards written, " +
                      std::to_string(done.unchanged) + " unchanged, " + std::to_string(done.removed) +
                      " removed\n");
    if (const std::string notice = trailing_piece_notice(source); !notice.empty()) streams.notices.write(notice);
    return status(done.written + done.unchanged);
  }
  if (out_path.empty() || out_path == "-") return status(export_records(files, t, chosen, streams.out, streams.notices, selected));
  {
    refuse_output_over_own_files(files, out_path);
    if (is_device_or_pipe(files, out_path)) {
      // /dev/null, a FIFO, a terminal: written to, never replaced.
      const int fd = files.open(out_path, O_WRONLY, 0);
      if (fd < 0) fail_errno(errno, "cannot open " + out_path);
      DescriptorSink device(files, fd, out_path);
      long written = 0;
      try {
        written = export_records(files, t, chosen, device, streams.notices, selected);
      } catch (...) {
        files.close(fd);
        throw;
      }
      if (files.close(fd) < 0) fail_errno(errno, "cannot close " + out_path);
      return status(written);
    }
    struct stat st {};
    if (files.path_status(out_path, st, true) < 0 && under_dev(files, out_path))
      fail(code::file_not_found, "no device " + out_path + " is there; nothing is made under /dev");
    FileSink file(files, out_path);
    const long written = export_records(files, t, chosen, file, streams.notices, selected);
    if (status(written) == 0) file.commit();
    return status(written);
  }
}

}  // namespace rec::tool
