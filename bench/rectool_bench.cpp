// What rectool's export and import cost on the largest record file a
// template holds (32,767 records), as CSV (books) and as vCard (an address
// book), each against iconv converting the same record file from code page
// 437 in the same run.
#include <fcntl.h>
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
#include <vector>

#include "pty_session.hpp"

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
  waitpid(pid, &status, 0);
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
  const fs::path data = dir / "data", copy = dir / "copy";
  fs::create_directories(data);
  const fs::path records = data / "qkbook.dat";
  std::ofstream(records, std::ios::binary) << typed_records(kRecords);
  const fs::path csv = dir / "books.csv";
  const fs::path addresses = data / "QKaddr.dat", cards = dir / "addresses.vcf";
  std::ofstream(addresses, std::ios::binary) << typed_records(kRecords);

  std::vector<double> iconv_s, export_s, import_s, vcard_iconv_s, vcard_export_s, vcard_import_s;
  for (int run = 0; run < kRuns; ++run) {
    vcard_iconv_s.push_back(timed({"iconv", "-f", "CP437", "-t", "UTF-8", addresses.string()}, dir / "iconv.txt"));
    vcard_export_s.push_back(
        timed({rectool, "-C", data.string(), "-t", "1", "export", "--format", "vcard", "-o", cards.string()}, "/dev/null"));
    fs::remove_all(copy);
    fs::create_directories(copy);
    vcard_import_s.push_back(timed({rectool, "-C", copy.string(), "-t", "1", "import", cards.string()}, "/dev/null"));
    if (run == 0 && !same_bytes(copy / "QKaddr.dat", addresses)) {
      std::fprintf(stderr, "the address book did not come back the same from vCard\n");
      return 1;
    }
    iconv_s.push_back(timed({"iconv", "-f", "CP437", "-t", "UTF-8", records.string()}, dir / "iconv.txt"));
    export_s.push_back(timed({rectool, "-C", data.string(), "-t", "2", "export", "--format", "csv", "-o", csv.string()},
                             "/dev/null"));
    fs::remove_all(copy);
    fs::create_directories(copy);
    std::ofstream(copy / "QKBook.idx", std::ios::binary) << " 0 \r\n";
    import_s.push_back(timed({rectool, "-C", copy.string(), "-t", "2", "import", csv.string()}, "/dev/null"));
  }
  const bool same = fs::file_size(copy / "QKbook.dat") == fs::file_size(records);

  const double iconv_m = median(iconv_s), export_m = median(export_s), import_m = median(import_s);
  std::printf("rectool on %d records (%.1f MB record file, %.1f MB CSV), median of %d runs\n", kRecords,
              static_cast<double>(fs::file_size(records)) / 1e6, static_cast<double>(fs::file_size(csv)) / 1e6, kRuns);
  std::printf("  iconv -f CP437 -t UTF-8   %8.1f ms\n", iconv_m * 1e3);
  std::printf("  export --format csv       %8.1f ms   %.2f x iconv (goal: at most 3)\n", export_m * 1e3, export_m / iconv_m);
  std::printf("  import (CSV, with fsync)  %8.1f ms   %.2f x iconv (goal: at most 3)\n", import_m * 1e3, import_m / iconv_m);
  std::printf("  imported file the same size as the original: %s\n", same ? "yes" : "NO");
  const double v_iconv = median(vcard_iconv_s), v_export = median(vcard_export_s), v_import = median(vcard_import_s);
  std::printf("vCard on %d address-book records (%.1f MB of cards), median of %d runs\n", kRecords,
              static_cast<double>(fs::file_size(cards)) / 1e6, kRuns);
  std::printf("  iconv -f CP437 -t UTF-8   %8.1f ms\n", v_iconv * 1e3);
  std::printf("  export --format vcard     %8.1f ms   %.2f x iconv (goal: at most 3)\n", v_export * 1e3, v_export / v_iconv);
  std::printf("  import (vCard, with fsync)%8.1f ms   %.2f x iconv (goal: at most 3)\n", v_import * 1e3, v_import / v_iconv);
  std::printf("  the imported address book the same, byte for byte: yes\n");
  fs::remove_all(dir);
  return same ? 0 : 1;
}
