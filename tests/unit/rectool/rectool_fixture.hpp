/*
 * Turns a command into a value that a test can compare. ToolDir::run hands the command two string
 * sinks and puts its return status, or the message of the Failure it threw, into an Outcome
 * together with the text written. The shorter helpers go through run and take template 2 unless
 * told otherwise, except check, which covers the whole directory.
 */
#pragma once
// Shared helpers of the rectool tests: a data directory of its own, and the
// commands run in it with their output caught.
#include <optional>
#include <string>

#include "record/catalogue.hpp"
#include "rectool/commands/checker.hpp"
#include "rectool/commands/deleted_records.hpp"
#include "rectool/commands/exporter.hpp"
#include "rectool/commands/finder.hpp"
#include "rectool/commands/importer.hpp"
#include "rectool/commands/labels.hpp"
#include "rectool/commands/mail_merge.hpp"
#include "record/error.hpp"
#include "headless_console.hpp"
#include "rectool/commands/text_sink.hpp"

namespace rec::tool::test {

struct Outcome {
  int status = 0;
  std::string out, notices;
  std::string error;  // the failure's message, when it threw
  // Goes by the message and not by the status, since a command may end with status 1 without
  // having thrown.
  bool failed() const { return !error.empty(); }
};

class ToolDir : public ::testing::Test {
 protected:
  rec::test::HeadlessConsole h;

  template <typename F>
  Outcome run(F&& command) {
    Outcome o;
    StringSink out, notices;
    try {
      o.status = command(Streams{out, notices});
    } catch (const Failure& f) {
      // Has to stay inside the handler, because std::current_exception() is null once it is left.
      // Other exception types pass through to the test framework.
      o.status = status_of_failure(std::current_exception());
      o.error = f.what();
    }
    // Copied after the try block, so that text written before a failure is kept too.
    o.out = out.text;
    o.notices = notices.text;
    return o;
  }
  Outcome export_as(DataFormat format, int t = 2) {
    return run([&](Streams s) { return run_export(h.files, t, format, "", s); });
  }
  Outcome import_text(const std::string& name, const std::string& text, int t = 2,
                      std::optional<DataFormat> format = std::nullopt) {
    h.write_file(name, text);
    return run([&](Streams s) { return run_import(h.files, t, format, name, name, s); });
  }
  Outcome find(const std::string& text, int t = 2) {
    return run([&](Streams s) { return run_find(h.files, t, text, s); });
  }
  Outcome check() {
    return run([&](Streams s) { return run_check(h.files, s); });
  }
};

// A CSV row of template 2 with the keyword and first fields given.
inline std::string csv_row(const std::string& keyword, const std::vector<std::string>& fields = {}) {
  // Makes 25 cells: the number 1, the keyword and 23 fields, the missing ones empty. Values go in
  // unquoted and no line end is added, so the caller supplies both where needed.
  std::string row = "1," + keyword;
  for (int k = 0; k < 23; ++k) row += "," + (k < static_cast<int>(fields.size()) ? fields[static_cast<size_t>(k)] : "");
  return row;
}

inline std::string books_header() {
  std::string h = "record,keyword";
  for (int k = 1; k <= 23; ++k) h += ",x";
  return h;
}

}  // namespace rec::tool::test
