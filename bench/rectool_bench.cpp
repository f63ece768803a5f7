// What rectool's export and import cost on the largest record file a
// template holds (32,767 records), as CSV and JSON (books) and as vCard (an
// address book), each against iconv converting the same record file from
// code page 437 in the same run (JSON also in the shape of fields by place,
// which import reads as well); every import checked byte for byte against
// the records exported, and its peak memory against the sizes of its input
// and of the records it writes.
#include <fcntl.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "pty_session.hpp"
#include "record/cp437.hpp"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRecords = 32767;
constexpr int kRuns = 7;

// Records as people type them: keywords and fields of varying length in
// the printable part of the code page, accented letters and box lines
// included, blank-padded.
std::string typed_records(int count) {
  std::mt19937 random(7);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * 945);
  for (int n = 0; n < count; ++n) {
    for (int slot = 0; slot < 24; ++slot) {
      const size_t width = slot == 0 ? 25 : 40;
      const size_t used = random() % (width + 1);
      for (size_t i = 0; i < width; ++i) {
        const auto r = static_cast<unsigned>(random() % 100);
        char c = i >= used ? ' ' : r < 90 ? static_cast<char>(32 + random() % 95) : static_cast<char>(128 + random() % 127);
        bytes += c;
      }
    }
  }
  return bytes;
}

long last_peak_kb = 0;  // the peak memory of the program timed last

// Runs a program with its standard output sent to a file; seconds taken.
double timed(const std::vector<std::string>& args, const fs::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  last_peak_kb = usage.ru_maxrss;
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  return seconds;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string extension(const std::string& format) { return format == "vcard" ? "vcf" : format; }

// The record file an import made (named as the programs name it, in its case).
fs::path imported_file(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".dat") return entry.path();
  return dir / "none";
}

struct Figures {
  double iconv, exported, imported;
  double import_peak_mb;
  bool same;
};

// Export and import of one record file in one format, with iconv on the
// same file in each run; the import goes into an empty data directory.
Figures measure(const std::string& rectool, const fs::path& dir, const std::string& format, const std::string& t,
                const std::string& record_file) {
  const fs::path data = dir / "data", copy = dir / "copy";
  const fs::path records = data / record_file, out = dir / ("exported." + extension(format));
  std::vector<double> iconv_s, export_s, import_s;
  long peak_kb = 0;
  bool same = true;
  for (int run = 0; run < kRuns; ++run) {
    iconv_s.push_back(timed({"iconv", "-f", "CP437", "-t", "UTF-8", records.string()}, dir / "iconv.txt"));
    export_s.push_back(timed({rectool, "-C", data.string(), "-t", t, "export", "--format", format, "-o", out.string()},
                             "/dev/null"));
    fs::remove_all(copy);
    fs::create_directories(copy);
    import_s.push_back(timed({rectool, "-C", copy.string(), "-t", t, "import", out.string()}, "/dev/null"));
    peak_kb = std::max(peak_kb, last_peak_kb);
    same = same && same_bytes(imported_file(copy), records);
  }
  return {median(iconv_s), median(export_s), median(import_s), static_cast<double>(peak_kb) / 1024.0, same};
}

void report(const char* name, const Figures& f, double input_mb, double output_mb) {
  std::printf("  %-6s export %7.1f ms  %.2f x iconv (%.1f ms)   import %7.1f ms  %.2f x iconv   (goal: at most 3)\n", name,
              f.exported * 1e3, f.exported / f.iconv, f.iconv * 1e3, f.imported * 1e3, f.imported / f.iconv);
  std::printf("         import peak memory %.1f MB, for %.1f MB read and %.1f MB of records written; "
              "imported records the same, byte for byte: %s\n",
              f.import_peak_mb, input_mb, output_mb, f.same ? "yes" : "NO");
}

// The records as JSON with the fields by place, every slot untrimmed: the
// shape export wrote before it named the fields. A record at a time, so
// that this process stays small: a program it starts counts its memory
// from the start.
void write_positional_json(const fs::path& record_file, const fs::path& json) {
  std::ifstream in(record_file, std::ios::binary);
  std::ofstream file(json, std::ios::binary);
  file << "[";
  std::string record(945, '\0'), out;
  for (long n = 1; in.read(record.data(), 945); ++n) {
    out = n == 1 ? "\n" : ",\n";
    out += "{\"record\":" + std::to_string(n) + ",\"keyword\":";
    for (int slot = 0; slot < 24; ++slot) {
      if (slot == 1) out += ",\"fields\":[";
      else if (slot > 1) out += ',';
      out += '"';
      const size_t from = slot == 0 ? 0 : 25 + 40 * static_cast<size_t>(slot - 1);
      for (size_t i = from; i < from + (slot == 0 ? 25 : 40); ++i) {
        const auto b = static_cast<unsigned char>(record[i]);
        if (b == '"' || b == '\\') out += '\\';
        out += rec::utf8(rec::cp437_to_unicode(b));
      }
      out += '"';
    }
    out += "]}";
    file << out;
  }
  file << "\n]\n";
}

// Import alone of a file in one format, with iconv on the record file in
// each run.
Figures measure_import(const std::string& rectool, const fs::path& dir, const fs::path& in, const std::string& t,
                       const std::string& record_file) {
  const fs::path records = dir / "data" / record_file, copy = dir / "copy";
  std::vector<double> iconv_s, import_s;
  long peak_kb = 0;
  bool same = true;
  for (int run = 0; run < kRuns; ++run) {
    iconv_s.push_back(timed({"iconv", "-f", "CP437", "-t", "UTF-8", records.string()}, dir / "iconv.txt"));
    fs::remove_all(copy);
    fs::create_directories(copy);
    import_s.push_back(timed({rectool, "-C", copy.string(), "-t", t, "import", in.string()}, "/dev/null"));
    peak_kb = std::max(peak_kb, last_peak_kb);
    same = same && same_bytes(imported_file(copy), records);
  }
  return {median(iconv_s), 0, median(import_s), static_cast<double>(peak_kb) / 1024.0, same};
}

}  // namespace

int main() {
  const std::string rectool = rec::e2e::program_path("rectool").string();
  if (!fs::exists(rectool)) {
    std::fprintf(stderr, "%s is not built\n", rectool.c_str());
    return 1;
  }
  std::string pattern = (fs::temp_directory_path() / "rectool-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path dir = pattern;
  const fs::path data = dir / "data";
  fs::create_directories(data);
  std::ofstream(data / "qkbook.dat", std::ios::binary) << typed_records(kRecords);
  std::ofstream(data / "QKaddr.dat", std::ios::binary) << typed_records(kRecords);
  const double record_mb = static_cast<double>(fs::file_size(data / "qkbook.dat")) / 1e6;

  std::printf("rectool on %d records (%.1f MB record file), medians of %d runs\n", kRecords, record_mb, kRuns);
  bool same = true;
  for (const auto& [format, t, file] : {std::tuple{"csv", "2", "qkbook.dat"}, std::tuple{"json", "2", "qkbook.dat"},
                                        std::tuple{"vcard", "1", "QKaddr.dat"}}) {
    const Figures f = measure(rectool, dir, format, t, file);
    report(format, f, static_cast<double>(fs::file_size(dir / ("exported." + extension(format)))) / 1e6, record_mb);
    same = same && f.same;
  }
  write_positional_json(data / "qkbook.dat", dir / "positional.json");
  const Figures f = measure_import(rectool, dir, dir / "positional.json", "2", "qkbook.dat");
  std::printf("  json by place: import %7.1f ms  %.2f x iconv (%.1f ms)   (goal: at most 3)\n", f.imported * 1e3,
              f.imported / f.iconv, f.iconv * 1e3);
  std::printf("         import peak memory %.1f MB, for %.1f MB read; imported records the same, byte for byte: %s\n",
              f.import_peak_mb, static_cast<double>(fs::file_size(dir / "positional.json")) / 1e6, f.same ? "yes" : "NO");
  same = same && f.same;
  fs::remove_all(dir);
  return same ? 0 : 1;
}
