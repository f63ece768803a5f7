#include "rectool/commands/exporter.hpp"

#include <string>

#include "rectool/commands/record_source.hpp"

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
  // Each selected record in turn, the buffer passed on as it fills.
  auto each = [&](auto&& append) {
    source.for_each_record([&](long n, const unsigned char* bytes) {
      if (!selected(bytes)) return;
      append(n, bytes);
      ++written;
      if (buffer.size() >= kFlushAt) out.write(buffer), buffer.clear();
    });
  };
  const FormatInfo& writer = format_info(format);
  writer.begin(buffer, t);
  each([&](long n, const unsigned char* bytes) { writer.record(buffer, t, n, bytes, written); });
  writer.end(buffer, written);
  out.write(buffer);
  if (const std::string notice = trailing_piece_notice(source); !notice.empty()) notices.write(notice);
  return written;
}

}  // namespace rec::tool
