/*
 * Turns the argument list into one call of a command. CLI11 fills a set of local variables, some
 * of them shared by several commands, since a single command runs each time. The options given are
 * then put into the streams, the chosen template and the match, and the paths are made absolute
 * before the process moves into the data directory, where the record files are looked up by bare
 * name. The command's result is the exit status; a command line that does not parse ends with 2,
 * and an exception with the status that status_of_failure gives it.
 */
#include "rectool/command_line.hpp"

#include <unistd.h>
#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "ports/device_printer.hpp"
#include "record/error.hpp"
#include "rectool/commands/checker.hpp"
#include "rectool/commands/deleted_records.hpp"
#include "rectool/commands/exporter.hpp"
#include "rectool/commands/finder.hpp"
#include "rectool/commands/importer.hpp"
#include "rectool/commands/labels.hpp"
#include "rectool/commands/mail_merge.hpp"
#include "rectool/commands/mistyped_word.hpp"
#include "rectool/formats/input_record.hpp"
#include "rectool/sync/card_sync.hpp"

namespace {

// A raw string, so quotes and line breaks stand in the help as they stand here. Its paragraph on
// the exit status restates kTrouble and what the commands return: a change to one has to be made
// in the other too.
constexpr const char* kFooter = R"(Files: the record files of the directory (-C), named as the programs name them,
in any case. The template is -t N (1 to 13), else the number in template.idx;
when template.idx is missing or holds no template number, rectool stops and
asks for -t instead of using template 13's files as the programs do.

Import reads what export writes. CSV: a header row (record, keyword and 23
field names, which are not compared) and a row per record; JSON: an array of
{"record", "keyword", "fields": {"Caption": text, ...}}. The record numbers
are not read: records are appended in file order, all or none, and a counter
file present for the template is set to the new record count. vCard
(templates 1, 7, 8 and 10): version 4.0 is written, each card with a UID made
from the template and the keyword; 2.1, 3.0 and 4.0 are read, a directory of
cards (a vdir) too; what a card loses on the way in (a property without a
field, a value cut to its field) is told on standard error, a line each;
rectool(1) gives the mapping, recmenu(5) the files.

Deleted records: delete N moves record N to the template's .del file (the
record file's name with .del for .dat), deleted lists that file, undelete N
moves one back to the end of the record file. export and import --deleted
work on the .del file.

sync --vdir DIR keeps the records of template 1, 7, 8 or 10 and a vdir (a
folder of one .vcf per card, as vdirsyncer keeps it) in step both ways:
changes since the last sync are merged field by field; a field changed on
both sides keeps both versions (exit status 4); --dry-run only reports.

The commands that write (import, delete, undelete, sync, check --repair)
wait while another program writes in the data directory, saying so on
standard error: for as long as it writes, or at most --wait SECONDS, after
which they give up with exit status 3; --no-wait (--wait 0) gives up at
once. Reading needs no wait.

Exit status, as grep's: 0 done (find: something matched; check: no problem);
1 find matched nothing, a --match selected nothing (export, format, labels:
nothing written), check found a problem, import refused its input
(the file, line and field told on standard error, nothing changed) or format
its template (an unknown placeholder, an empty file; nothing written); 2
trouble: a failure (told on standard error, nothing changed) or a wrong
command line; 3 another program was writing for longer than --wait or
--no-wait allowed (nothing changed); 4 done, but: the change was made,
and a step after it failed (a sync, the counter file, the line telling it),
told on standard error, or sync settled a conflict (both versions kept); a
counter left above its records is set back by check --repair.)";

// A wrong command line, as any other trouble; 1 is an answer about the data
// (find's "nothing matched", check's "a problem found", import's "this input
// is refused"), as grep and diff keep them apart.
constexpr int kTrouble = 2;

// The failure being handled, on standard error.
void report_failure() {
  // To be called inside a catch block, as std::current_exception() is null outside one. The line
  // is built whole and goes out in one write. A failure of that write is dropped, there being no
  // further place to tell it; the "!" is there because a bare cast to void does not quiet every
  // compiler about an unused result.
  const std::string line = "rectool: " + rec::describe(std::current_exception()) + "\n";
  (void)!rec::posix_files().write(STDERR_FILENO, line.data(), line.size());
}

// Paths on the command line are the caller's, taken before -C moves us.
std::string callers_path(const std::string& path) {
  // Empty means that the option was not given, and "-" a standard stream. Both have to reach the
  // command unchanged: made absolute, "-" would name a file in the current directory.
  if (path.empty() || path == "-") return path;
  // absolute() joins the path to the current directory and does not ask that the file exist, so it
  // serves for an output still to be made. With -C data given in /work, out.csv stays
  // /work/out.csv and does not become /work/data/out.csv.
  return std::filesystem::absolute(path).string();
}

// Record numbers count from 1. CLI11's PositiveNumber would say "not in
// range 0.000000 to" the largest double, 0 included, and took a number too
// large for a long as the largest long.
const CLI::Validator kRecordNumber(
    [](std::string& value) -> std::string {
      // from_chars takes no leading blank or plus sign, reports a number too large for a long as
      // an error, and stops at the first character that is no digit. So "12x" stops before its end
      // and is refused, as are "", "0" and "-3". To CLI11 an empty answer means that the value is
      // accepted.
      long n = 0;
      const char* end = value.data() + value.size();
      const auto [stop, error] = std::from_chars(value.data(), end, n);
      if (error != std::errc{} || stop != end || n < 1) return "a record number from 1 up was expected, not " + value;
      return {};
    },
    "");

// Lists the option names of one command for the search for a mistyped word. CLI11 keeps the names
// without their dashes, so these are put back. A type size of 0 marks a flag, which takes no
// value; with any other option the next word may be its value and not a word to check.
rec::tool::CommandWords words_of(const std::string& name, const CLI::App& app) {
  rec::tool::CommandWords words{name, {}};
  for (const CLI::Option* option : app.get_options()) {
    rec::tool::OptionWord word{{}, option->get_type_size() > 0};
    for (const auto& s : option->get_snames()) word.names.push_back("-" + s);
    for (const auto& l : option->get_lnames()) word.names.push_back("--" + l);
    if (!word.names.empty()) words.options.push_back(std::move(word));  // a positional has no name to mistype
  }
  return words;
}

// What CLI11 would say of a mistyped command ("A subcommand is required")
// names neither the word nor what was meant.
std::optional<std::string> mistyped(CLI::App& app, int argc, char** argv) {
  // The program's own options go in under an empty command name, so that -C or --wait is known as
  // well as the options of a command.
  rec::tool::KnownWords known;
  known.commands.push_back(words_of("", app));
  // The filter that accepts everything is needed: without one, get_subcommands() gives just the
  // commands already parsed, and after a failed parse that may be none.
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    known.commands.push_back(words_of(command->get_name(), *command));
  // The program's own name is skipped, so argc has to be at least 1.
  return rec::tool::first_unknown_word(known, std::vector<std::string>(argv + 1, argv + argc));
}

}  // namespace

namespace rec::tool {

// The options are declared first, then parsed, then turned into the arguments of the command, and
// the order matters. CLI11 keeps references to the variables, so each has to live until the parse
// is over. Whether an option was given is asked of the option's count and not of its variable,
// which holds a default either way.
int run_command_line(int argc, char** argv) {
  CLI::App app{"rectool: export, import, find and check the records of the card-file programs, and print letters and labels from them", "rectool"};
  app.footer(kFooter);
  app.set_version_flag("--version", std::string("rectool ") + RECMENU_VERSION);
  // Exactly one command: none, or a second one, is a parse error. The chain of tests at the end
  // relies on it.
  app.require_subcommand(1);
  // Lets -C, -t and --wait stand after the command's name too: an option that the command does not
  // know is offered to the program. Commands take this setting over when they are added, so it has
  // to come before the first add_subcommand.
  app.fallthrough();
  std::string directory = ".";
  int template_number = 0;
  app.add_option("-C,--directory", directory, "the data directory (default: the current one)");
  // The 0 here does not mean "do not wait": unless --wait is counted as given, the variable is not
  // read.
  double wait_seconds = 0;
  auto* wait_option = app.add_option("--wait", wait_seconds,
                                     "while another program writes in the data directory, wait at most SECONDS for it, "
                                     "then give up (exit status 3; default: wait for as long as it writes)")
                          ->type_name("SECONDS")
                          ->check(CLI::NonNegativeNumber);
  // Given together with --wait it is a parse error, so the two can't contradict each other further
  // down.
  bool no_wait = false;
  app.add_flag("--no-wait", no_wait, "the same as --wait 0: give up at once")->excludes(wait_option);
  // The 0 stands for nothing by itself. After the parse the number is passed on only if -t was
  // given, and otherwise the template is left open.
  auto* template_option = app.add_option("-t,--template", template_number, "the template, 1 to 13 (default: template.idx)");

  std::string format_name;
  // Shared by export and import. Any other name fails the parse, so format_named() below gets
  // either one of these names or the empty string of an option not given.
  const auto format_choice = CLI::IsMember(rec::tool::format_names());

  std::string out_path;
  auto* export_command = app.add_subcommand("export", "write every record, in file order, as CSV, JSON or vCard");
  export_command->add_option("--format", format_name, "csv, json or vcard (default: by -o's extension, else csv)")->check(format_choice);
  auto* output_option = export_command->add_option("-o,--output", out_path, "the file to write (default: standard output)");
  // Filled by export or by sync. For export it excludes -o, as the cards go either into a
  // directory or to one output; sync requires it.
  std::string vdir_path;
  export_command->add_option("--vdir", vdir_path, "vCards into DIR, a file each named by its UID, as khard and vdirsyncer keep them")
      ->type_name("DIR")
      ->excludes(output_option);
  // Shared by export, format and labels.
  std::string match_text;
  const char* match_help = "only the records find would list for TEXT";
  export_command->add_option("--match", match_text, match_help)->type_name("TEXT");

  // Shared by export and import: the same flag chooses the .del file as the source of the one and
  // the target of the other.
  bool deleted = false;
  const char* deleted_help = "the template's deleted records (its .del file) in place of its record file";
  export_command->add_flag("--deleted", deleted, deleted_help);

  std::vector<std::string> input_paths;
  auto* import_command = app.add_subcommand("import", "append the records of CSV, JSON or vCard files and vdirs (all or none)");
  import_command->add_option("--format", format_name, "csv, json or vcard (default: by the file's extension, else by its first characters, else csv)")->check(format_choice);
  import_command->add_option("FILE", input_paths, "the files to read (- for standard input; a directory is read as a vdir, its .vcf files)")->required();
  // Has to be set before the option is added, because capture_default_str() copies the value of
  // that moment into the help. As the check admits just two words, comparing with "replace" is
  // enough later on.
  std::string unmappable = "refuse";
  import_command->add_option("--unmappable", unmappable, "a character code page 437 lacks: refuse the input, or replace it by its nearest plain form (each told)")
      ->check(CLI::IsMember({"refuse", "replace"}))
      ->capture_default_str();
  import_command->add_flag("--deleted", deleted, deleted_help);

  std::string text;
  auto* find_command = app.add_subcommand("find", "list the records whose keyword or a field holds TEXT (case folded as the sort folds it)");
  find_command->add_option("TEXT", text, "the text to look for")->required();

  std::string letter_path;
  bool print = false;
  const char* print_help = "to the printer recview prints to (RECVIEW_PRINTER), not standard output";
  auto* format_command = app.add_subcommand("format", "fill a letter once per record: {{keyword}}, {{1}} to {{23}}, {{Caption}}");
  // Only the long form: -t stays the template number, before or after the command.
  format_command->add_option("--template", letter_path, "the letter to fill (- for standard input)")->required()->type_name("FILE");
  format_command->add_option("--match", match_text, match_help)->type_name("TEXT");
  format_command->add_flag("--print", print, print_help);

  // The options write straight into the layout, so one that is not given keeps the value
  // LabelLayout starts with, and the help shows that value.
  rec::tool::LabelLayout layout;
  auto* labels_command = app.add_subcommand("labels", "lay the records out as mailing labels, several across");
  labels_command->add_option("--across", layout.across, "labels across the page")->capture_default_str();
  labels_command->add_option("--width", layout.width, "columns of one label")->capture_default_str();
  labels_command->add_option("--height", layout.height, "lines of one label, its margin included")->capture_default_str();
  labels_command->add_option("--gap", layout.gap, "columns between labels")->capture_default_str();
  labels_command->add_option("--page-width", layout.page_width, "columns of the page")->capture_default_str();
  labels_command->add_option("--fields", layout.fields, "a label's lines, as field numbers or keyword; 1+2 shares a line (default: the name and address)")->type_name("LIST");
  labels_command->add_option("--match", match_text, match_help)->type_name("TEXT");
  labels_command->add_flag("--print", print, print_help);

  // Shared by delete and undelete. Both require N and check it with kRecordNumber, so the 0 never
  // reaches either command.
  long record_number = 0;
  auto* deleted_command = app.add_subcommand("deleted", "list the deleted records: number in the .del file, keyword");
  auto* delete_command = app.add_subcommand("delete", "move record N to the .del file, as recview's Del does");
  delete_command->add_option("N", record_number, "the record's number")->required()->check(kRecordNumber);
  auto* undelete_command = app.add_subcommand("undelete", "move deleted record N back to the end of the record file");
  undelete_command->add_option("N", record_number, "the number that rectool deleted lists")->required()->check(kRecordNumber);

  bool dry_run = false;
  auto* sync_command = app.add_subcommand("sync", "keep the records (templates 1, 7, 8, 10) and a vdir's cards in step both ways");
  sync_command->add_option("--vdir", vdir_path, "the vdir: a folder of one .vcf file per card")->required()->type_name("DIR");
  sync_command->add_flag("--dry-run", dry_run, "tell what the sync would do, and change nothing");

  auto* check_command = app.add_subcommand(
      "check", "report on every record file, its counter file, template.idx and leftover scratch files; changes nothing");
  bool repair = false;
  check_command->add_flag("--repair", repair,
                          "remove leftover scratch files and set a counter above its records back to their count");

  // CLI11 throws for --help and --version too, with exit code 0, so this one handler serves both
  // asked-for output and mistakes.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and the version are output like any other: not written, they
    // are trouble, not success.
    std::ostringstream shown, complaint;
    // Help and the version are no mistake, so the words are searched only when the code is not 0.
    // A mistyped word found there takes the place of CLI11's own message.
    const auto unknown = e.get_exit_code() == 0 ? std::nullopt : mistyped(app, argc, argv);
    // exit() prints into the two string streams and not to the terminal, so that the text can go
    // through sinks whose failure is noticed below.
    const int status = unknown ? kTrouble : app.exit(e, shown, complaint);
    if (unknown) complaint << "rectool: " << *unknown << "\nRun with --help for more information.\n";
    try {
      rec::tool::DescriptorSink(rec::posix_files(), STDOUT_FILENO, "standard output").write(shown.str());
      rec::tool::DescriptorSink(rec::posix_files(), STDERR_FILENO, "standard error").write(complaint.str());
    } catch (...) {
      report_failure();
      return kTrouble;
    }
    // CLI11 has codes of its own, such as 106 for a required option left out; they all become 2,
    // which keeps them clear of the meanings the footer gives to 1, 3 and 4.
    return status == 0 ? 0 : kTrouble;
  }

  rec::tool::DescriptorSink out(rec::posix_files(), STDOUT_FILENO, "standard output");
  rec::tool::DescriptorSink notices(rec::posix_files(), STDERR_FILENO, "standard error");
  rec::tool::Streams streams{out, notices};
  // With neither option lock_wait stays as Streams sets it up. Seconds are rounded to whole
  // milliseconds: 0.25 gives 250, and 0.0004 gives 0. The cap of 1e9 seconds makes at most 1e12
  // milliseconds; without it a value such as 1e300 would be outside what llround can return.
  if (no_wait) streams.lock_wait = std::chrono::milliseconds(0);
  else if (wait_option->count() > 0)
    streams.lock_wait = std::chrono::milliseconds(std::llround(std::min(wait_seconds, 1e9) * 1000));
  std::optional<int> chosen;
  // Asking the count keeps "-t 0" apart from no -t at all: the first is passed on as a choice, the
  // second leaves the optional empty.
  if (template_option->count() > 0) chosen = template_number;
  const auto format = rec::tool::format_named(format_name);
  std::optional<std::string> match;
  // Only one command can have been parsed, so at most one of the three counts is above 0. An empty
  // TEXT still counts as given, and match then holds an empty string, not nothing.
  for (const auto* command : {export_command, format_command, labels_command})
    if (command->count("--match") > 0) match = match_text;
  // Declared out here because the command gets a pointer to it. A null pointer means that the text
  // goes to standard output.
  rec::DevicePrinter device_printer;
  rec::Printer* printer = print ? &device_printer : nullptr;

  try {
    // The caller's paths have to be resolved before chdir(), which moves the whole process:
    // afterwards a relative path would be looked up in the data directory.
    const std::string output = callers_path(out_path);
    const std::string vdir = callers_path(vdir_path);
    // Each input keeps the path as it was typed beside the absolute one, so that it can be named
    // in the caller's own words.
    std::vector<rec::tool::ImportSource> inputs;
    for (const std::string& path : input_paths) inputs.push_back({callers_path(path), path});
    const std::string letter = callers_path(letter_path);
    if (::chdir(directory.c_str()) < 0)
      rec::fail_errno(errno, "cannot use the data directory " + directory);
    rec::FileSystem& files = rec::posix_files();
    // A command tests as true once it has been parsed, so one of these lines returns.
    if (*export_command) return rec::tool::run_export(files, chosen, format, output, streams, match, deleted, vdir);
    if (*format_command) return rec::tool::run_format(files, chosen, letter, letter_path, match, printer, streams);
    if (*labels_command) return rec::tool::run_labels(files, chosen, layout, match, printer, streams);
    if (*import_command) return rec::tool::run_import(files, chosen, format, inputs, streams, deleted,
                                   unmappable == "replace" ? rec::tool::Unmappable::replace : rec::tool::Unmappable::refuse);
    if (*deleted_command) return rec::tool::run_deleted(files, chosen, streams);
    if (*delete_command) return rec::tool::run_delete(files, chosen, record_number, streams);
    if (*undelete_command) return rec::tool::run_undelete(files, chosen, record_number, streams);
    if (*find_command) return rec::tool::run_find(files, chosen, text, streams);
    if (*check_command) return rec::tool::run_check(files, streams, repair);
    if (*sync_command) return rec::tool::run_sync(files, chosen, vdir, dry_run, streams);
  } catch (...) {
    // Both calls need the exception still being handled, so they have to stay inside this block.
    report_failure();
    return rec::tool::status_of_failure(std::current_exception());
  }
  // Not reached after a successful parse, since that guarantees one command; a command added above
  // without a line of its own here would end as trouble and not as success.
  return kTrouble;
}

}  // namespace rec::tool
