#include "rectool/commands/exporter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <optional>
#include <string>

#include "record/error.hpp"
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

}  // namespace

long export_records(FileSystem& files, const Template& t, DataFormat format, TextSink& out, TextSink& notices,
                    const RecordSelection& selected) {
  RecordReader source(files, record_file_of(files, t));
  std::string buffer;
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
    ++written;
    // The buffer passed on as it fills.
    if (buffer.size() >= kFlushAt) out.write(buffer), buffer.clear();
  });
  writer.end(buffer, written);
  out.write(buffer);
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
  require_record_file(files, t);
  if (!vdir.empty()) {
    RecordReader source(files, record_file_of(files, t));
    const VdirOutcome done = write_vdir(files, t, source, selected, vdir);
    streams.out.write(vdir + ": " + std::to_string(done.written) + " cards written, " +
                      std::to_string(done.unchanged) + " unchanged, " + std::to_string(done.removed) +
                      " removed\n");
    if (const std::string notice = trailing_piece_notice(source); !notice.empty()) streams.notices.write(notice);
  } else if (out_path.empty() || out_path == "-") {
    export_records(files, t, chosen, streams.out, streams.notices, selected);
  } else {
    refuse_output_over_own_files(files, out_path);
    if (is_device_or_pipe(files, out_path)) {
      // /dev/null, a FIFO, a terminal: written to, never replaced.
      const int fd = files.open(out_path, O_WRONLY, 0);
      if (fd < 0) fail_errno(errno, "cannot open " + out_path);
      DescriptorSink device(files, fd, out_path);
      try {
        export_records(files, t, chosen, device, streams.notices, selected);
      } catch (...) {
        files.close(fd);
        throw;
      }
      if (files.close(fd) < 0) fail_errno(errno, "cannot close " + out_path);
    } else {
      struct stat st {};
      if (files.path_status(out_path, st, true) < 0 && under_dev(files, out_path))
        fail(code::file_not_found, "no device " + out_path + " is there; nothing is made under /dev");
      FileSink file(files, out_path);
      export_records(files, t, chosen, file, streams.notices, selected);
      file.commit();
    }
  }
  return 0;
}

}  // namespace rec::tool
