/*
 * Exports the selected records of a template's file as CSV, vCards or a JSON array. Each format
 * supplies only the step that appends one record, while a shared loop selects, counts and passes
 * the buffer on, so memory use does not grow with the file.
 */
#include "exporter.hpp"

#include <string>

#include "cp437_text.hpp"
#include "csv_format.hpp"
#include "json_format.hpp"
#include "record.hpp"
#include "record_source.hpp"
#include "vcard_writer.hpp"

namespace rec::tool {
namespace {

constexpr size_t kFlushAt = 1 << 20;

// Blanks and zero bytes are cut at the end only; those inside stay, and a field of nothing else
// gives an empty view.
std::string_view trimmed(const unsigned char* bytes, int width) {
  int n = width;
  while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == 0)) --n;
  return {reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)};
}

}  // namespace

void append_csv_row(std::string& out, long number, const unsigned char* bytes) {
  out += std::to_string(number);
  std::string text;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    out += ',';
    text.clear();
    append_utf8(text, trimmed(bytes + Record::slot_offset(slot), Record::slot_width(slot)));
    append_csv_cell(out, text);
  }
  out += "\r\n";
}

long export_records(FileSystem& files, const Template& t, DataFormat format, TextSink& out, TextSink& notices,
                    const RecordSelection& selected) {
  RecordReader source(files, record_file_of(files, t));
  std::string buffer;
  // The extra 8192 bytes leave room for the record that crosses the flush mark, as the size is
  // tested after a record is appended.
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
  if (format == DataFormat::csv) {
    buffer += csv_header(t);
    each([&](long n, const unsigned char* bytes) { append_csv_row(buffer, n, bytes); });
  } else if (format == DataFormat::vcard) {
    each([&](long, const unsigned char* bytes) { append_vcard(buffer, t, bytes); });
  } else {
    buffer += '[';
    each([&](long n, const unsigned char* bytes) {
      // The separator goes by written, which is raised after the append. An empty buffer would not
      // do as a test, since a flush empties it in mid-array.
      buffer += written == 0 ? "\n" : ",\n";
      append_json_record(buffer, n, bytes);
    });
    // With no records the result is [] on one line.
    buffer += written == 0 ? "]\n" : "\n]\n";
  }
  out.write(buffer);
  if (const std::string notice = trailing_piece_notice(source); !notice.empty()) notices.write(notice);
  return written;
}

}  // namespace rec::tool
