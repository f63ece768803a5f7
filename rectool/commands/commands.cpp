/*
 * Carries each command from its arguments to its exit status. The template is chosen first, then
 * whatever can refuse the arguments is built, then the record file is required, and only after
 * that are records read. Export writes into a sink as it goes, while letters and labels are
 * gathered whole and delivered at the end, so a failure while reading delivers nothing. Failures
 * leave as exceptions, and the number returned is left to answer about the data.
 */
#include "rectool/commands/commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "record/catalogue.hpp"
#include "rectool/commands/checker.hpp"
#include "rectool/commands/deleted_records.hpp"
#include "record/error.hpp"
#include "rectool/commands/exporter.hpp"
#include "storage/file_names.hpp"
#include "rectool/commands/finder.hpp"
#include "rectool/commands/importer.hpp"
#include "storage/output_guard.hpp"
#include "rectool/commands/mail_merge.hpp"
#include "rectool/commands/page_output.hpp"
#include "rectool/commands/record_selection.hpp"
#include "rectool/commands/record_source.hpp"
#include "rectool/commands/template_choice.hpp"

namespace rec::tool {
namespace {

// A record file that is not there is reported as such rather than created:
// only import writes.
void require_record_file(FileSystem& files, const Template& t) {
  const std::string name = record_file_of(files, t);
  if (!exists(files, name))
    fail(code::file_not_found, "no record file " + name + " here for template " + std::to_string(t.number) + " (" +
                                   t.name + ")");
}

// False also when the path has no status, as for a file not made yet, which then takes the way of
// an ordinary output file.
bool is_device_or_pipe(FileSystem& files, const std::string& path) {
  struct stat st {};
  return files.path_status(path, st, true) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// The deleted records have a template of their own, so the callers work on the .del file with the
// same code as on the record file.
const Template& records_of(FileSystem& files, std::optional<int> template_number, bool deleted) {
  const Template& t = choose_template(files, template_number);
  return deleted ? deleted_records_of(t) : t;
}

}  // namespace

int run_export(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& out_path, Streams streams, const std::optional<std::string>& match, bool deleted) {
  const Template& t = records_of(files, template_number, deleted);
  const DataFormat chosen = format_for(t, out_path, format);
  const RecordSelection selected(match);
  // Before any output is opened, so that a missing record file does not leave an empty output
  // behind.
  require_record_file(files, t);
  if (out_path.empty() || out_path == "-") {
    export_records(files, t, chosen, streams.out, streams.notices, selected);
  } else {
    // Has to come before the output is opened or replaced, or an export could overwrite the very
    // file it reads.
    refuse_output_over_own_files(files, out_path);
    if (is_device_or_pipe(files, out_path)) {
      // /dev/null, a FIFO, a terminal: written to, never replaced.
      const int fd = files.open(out_path, O_WRONLY, 0);
      if (fd < 0) fail_errno(errno, "cannot open " + out_path);
      // The descriptor was opened here and is closed here by hand, on both ways out.
      DescriptorSink device(fd, out_path);
      try {
        export_records(files, t, chosen, device, streams.notices, selected);
      } catch (...) {
        // The result is ignored, so that the first failure is the one passed on.
        files.close(fd);
        throw;
      }
      // Some write errors show only at the close, so a failure here fails the export.
      if (files.close(fd) < 0) fail_errno(errno, "cannot close " + out_path);
    } else {
      // Only a name that is missing and lies under /dev is refused. Without this a mistyped device
      // name would become an ordinary file there.
      struct stat st {};
      if (files.path_status(out_path, st, true) < 0 && under_dev(files, out_path))
        fail(code::file_not_found, "no device " + out_path + " is there; nothing is made under /dev");
      FileSink file(files, out_path);
      export_records(files, t, chosen, file, streams.notices, selected);
      // Reached only when every record has been written; an exception from the export passes it
      // by.
      file.commit();
    }
  }
  return 0;
}

int run_import(FileSystem& files, std::optional<int> template_number, std::optional<DataFormat> format,
               const std::string& input_path, const std::string& input_name, Streams streams, bool deleted) {
  const Template& t = records_of(files, template_number, deleted);
  const DataFormat chosen = format_for(t, input_path, format);
  // Read and checked whole before the lock, which a slow input would hold.
  const ImportedRecords records = [&] {
    // The input lives only inside this lambda, so it is gone before the lock is asked for.
    ImportInput input(files, input_path, input_name);
    return read_import(t, chosen, input, input_name);
  }();
  // From the reading of the record file to the counter's write.
  const DataLock lock = take_tool_lock(files, streams);
  // The lock is held until the function returns, so the append and the counter's update both fall
  // under it.
  const ImportOutcome done = append_imported(files, t, records);
  streams.notices.write(done.notices);
  std::string line = "appended " + std::to_string(done.appended) + (done.appended == 1 ? " record" : " records");
  // An input without records is a success. Otherwise 3 records added to 40 give "appended 3
  // records to" the file, "which now holds 43", and the counter is named only if one was set.
  if (done.appended == 0) {
    line += "; nothing was changed";
  } else {
    line += " to " + done.record_file + ", which now holds " + std::to_string(done.record_count);
    if (!done.counter_file.empty()) line += "; " + done.counter_file + " set to " + std::to_string(done.record_count);
  }
  streams.out.write(line + "\n");
  return 0;
}

int run_format(FileSystem& files, std::optional<int> template_number, const std::string& template_path,
               const std::string& template_name, const std::optional<std::string>& match, Printer* printer,
               Streams streams) {
  const Template& t = choose_template(files, template_number);
  const RecordSelection selected(match);
  // The letter is read and parsed before the record file is asked for, so a bad letter is refused
  // whatever the directory holds.
  const MergeTemplate letter(t, read_import_file(files, template_path, template_name), template_name);
  require_record_file(files, t);
  RecordReader source(files, record_file_of(files, t));
  std::string text;
  source.for_each_record([&](long, const unsigned char* bytes) {
    if (selected(bytes)) letter.fill(text, bytes);
  });
  // Comes before the notice about a trailing piece, so if the delivery fails that notice is not
  // given.
  deliver(text, {streams.out, printer});
  if (const std::string notice = trailing_piece_notice(source); !notice.empty()) streams.notices.write(notice);
  return 0;
}

int run_labels(FileSystem& files, std::optional<int> template_number, const LabelLayout& layout,
               const std::optional<std::string>& match, Printer* printer, Streams streams) {
  const Template& t = choose_template(files, template_number);
  const RecordSelection selected(match);
  // Built before any record is read, so that a layout it refuses stops the command early.
  LabelSheet sheet(layout, label_lines(t, layout));
  require_record_file(files, t);
  RecordReader source(files, record_file_of(files, t));
  source.for_each_record([&](long, const unsigned char* bytes) {
    if (selected(bytes)) sheet.add(bytes);
  });
  // finish() gives the text of the whole sheet, so it has to come after the last add().
  deliver(sheet.finish(), {streams.out, printer});
  if (const std::string notice = trailing_piece_notice(source); !notice.empty()) streams.notices.write(notice);
  return 0;
}

int run_find(FileSystem& files, std::optional<int> template_number, const std::string& text, Streams streams) {
  const Template& t = choose_template(files, template_number);
  require_record_file(files, t);
  // The count of matches is turned round into grep's answer: 5 matches give 0, none gives 1.
  return find_records(files, t, text, streams.out, streams.notices) > 0 ? 0 : 1;
}

int run_check(FileSystem& files, Streams streams) { return check_directory(files, streams.out) > 0 ? 1 : 0; }

}  // namespace rec::tool
