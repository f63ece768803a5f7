#include "rectool/commands/exporter.hpp"

#include <optional>
#include <string>

#include "rectool/commands/record_source.hpp"
#include "rectool/formats/vcard_writer.hpp"

namespace rec::tool {
namespace {

constexpr size_t kFlushAt = 1 << 20;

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

}  // namespace rec::tool
