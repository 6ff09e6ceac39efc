// Packing and unpacking 200 world-like files: PKZIP/PKUNZIP against
// Info-ZIP's zip and unzip, each run as a program the way the menu runs it.
// Prints the time and size ratios; no pass or fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int file_count = 200;

fs::path programs_dir() {
  const char* build = std::getenv("KARVO_BUILD_DIR");
  return build ? fs::absolute(fs::path(build) / "bin") : test_support::bin_dir();
}

// Board-like bytes: rows of runs (count, element, colour) drawn from a few
// rows that repeat with small changes, as a world file's boards do; they
// pack to a fraction of their size.
std::string world_like(std::mt19937& random, std::size_t size) {
  std::uniform_int_distribution<int> element(0, 7), colour(0, 15), count(1, 60), change(0, 9);
  std::vector<std::string> rows(6);
  for (auto& row : rows)
    for (int i = 0; i < 20; ++i) {
      row += static_cast<char>(count(random));
      row += static_cast<char>(element(random) * 3);
      row += static_cast<char>(colour(random) < 12 ? 0x0E : colour(random));
    }
  std::string out;
  out.reserve(size + 64);
  std::uniform_int_distribution<std::size_t> pick(0, rows.size() - 1);
  while (out.size() < size) {
    std::string row = rows[pick(random)];
    if (change(random) == 0) row[static_cast<std::size_t>(count(random))] = static_cast<char>(random() & 0xFF);
    out += row;
  }
  out.resize(size);
  return out;
}

struct Drive {
  test_support::TempDir root;
  std::map<std::string, std::string> files;  // name -> content

  Drive() {
    std::mt19937 random(2024);
    std::uniform_int_distribution<std::size_t> size(2 * 1024, 30 * 1024);
    std::string list;
    for (int i = 0; i < file_count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "W%05d.ZZT", i);
      files[name] = world_like(random, size(random));
      list += std::string(name) + "\r\n";
    }
    fs::create_directories(root / "ZZT");
    fs::create_directories(root / "KARVO");
    test_support::write_file(root / "KARVO" / "zztzip", list);
  }
  void lay_out_files() const {
    for (const auto& [name, content] : files) test_support::write_file(root / "ZZT" / name, content);
  }
  void clear_folder(const fs::path& folder) const {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  }
  test_support::RunOptions options() const {
    test_support::RunOptions o;
    o.working_directory = root / "ZZT";
    o.environment = {{"KARVO_DRIVE_C", root.path().string()}};
    o.unset = {"KARVO_COMMAND_TAIL"};
    o.timeout_seconds = 300;
    return o;
  }
};

Drive& drive() {
  static Drive d;
  return d;
}

std::map<std::string, double> seconds;     // per benchmark, mean of its runs
std::map<std::string, double> sizes;       // archive bytes

double timed_run(const fs::path& program, const std::vector<std::string>& args,
                 const test_support::RunOptions& options) {
  auto start = std::chrono::steady_clock::now();
  auto result = test_support::run(program, args, options);
  auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result.exit_status != 0) std::fprintf(stderr, "%s failed: %s%s\n", program.c_str(), result.output.c_str(), result.errors.c_str());
  return elapsed;
}

void pack(benchmark::State& state, const std::string& key, bool ours) {
  auto& d = drive();
  double total = 0;
  for (auto _ : state) {
    d.clear_folder(d.root / "KARVO");
    test_support::write_file(d.root / "KARVO" / "zztzip", [&] {
      std::string list;
      for (const auto& [name, content] : d.files) list += name + "\r\n";
      return list;
    }());
    d.lay_out_files();
    double t;
    if (ours) {
      t = timed_run(programs_dir() / "pkzip", {"C:\\KARVO\\world", "@C:\\KARVO\\zztzip", "-m", "-ex"}, d.options());
    } else {
      auto o = d.options();
      o.input = test_support::read_file(d.root / "KARVO" / "zztzip");
      t = timed_run("/usr/bin/zip", {"-q", "-9", "-m", (d.root / "KARVO" / "WORLD.ZIP").string(), "-@"}, o);
    }
    state.SetIterationTime(t);
    total += t;
  }
  seconds[key] = total / static_cast<double>(state.iterations());
  sizes[key] = static_cast<double>(fs::file_size(d.root / "KARVO" / "WORLD.ZIP"));
  state.counters["archive_bytes"] = sizes[key];
}

void extract(benchmark::State& state, const std::string& key, bool ours) {
  auto& d = drive();
  // One archive for both, written by pkzip.
  d.clear_folder(d.root / "KARVO");
  d.lay_out_files();
  std::string list;
  for (const auto& [name, content] : d.files) list += name + "\r\n";
  test_support::write_file(d.root / "KARVO" / "zztzip", list);
  test_support::run(programs_dir() / "pkzip", {"C:\\KARVO\\world", "@C:\\KARVO\\zztzip", "-m", "-ex"}, d.options());
  double total = 0;
  for (auto _ : state) {
    d.clear_folder(d.root / "ZZT");
    double t = ours ? timed_run(programs_dir() / "pkunzip", {"C:\\KARVO\\world"}, d.options())
                    : timed_run("/usr/bin/unzip", {"-q", "-o", (d.root / "KARVO" / "WORLD.ZIP").string()}, d.options());
    state.SetIterationTime(t);
    total += t;
  }
  seconds[key] = total / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(pack, pkzip, std::string("pkzip"), true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack, infozip, std::string("zip"), false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extract, pkunzip, std::string("pkunzip"), true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extract, infozip, std::string("unzip"), false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  if (seconds.count("pkzip") && seconds.count("zip"))
    std::printf("packing %d files: pkzip -m -ex / zip -9 -m: time %.2f, archive size %.3f\n", file_count,
                ratio(seconds["pkzip"], seconds["zip"]), ratio(sizes["pkzip"], sizes["zip"]));
  if (seconds.count("pkunzip") && seconds.count("unzip"))
    std::printf("extracting %d files: pkunzip / unzip -o: time %.2f\n", file_count,
                ratio(seconds["pkunzip"], seconds["unzip"]));
  return 0;
}
