// Sorting 100,000 lines: the DOS sort program against GNU sort -f in the C
// locale, both run as programs with the lines on standard input. Prints the
// time ratio; no pass or fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int line_count = 100000;

fs::path programs_dir() {
  const char* build = std::getenv("KARVO_BUILD_DIR");
  return build ? fs::absolute(fs::path(build) / "bin") : test_support::bin_dir();
}

// World-list-like lines: names of 1 to 8 letters and digits in mixed case.
const std::string& input() {
  static const std::string text = [] {
    std::mt19937 random(7);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> length(1, 8), pick(0, alphabet.size() - 1);
    std::string out;
    for (int i = 0; i < line_count; ++i) {
      for (std::size_t n = length(random); n > 0; --n) out += alphabet[pick(random)];
      out += "\r\n";
    }
    return out;
  }();
  return text;
}

std::map<std::string, double> seconds;

void run_sort(benchmark::State& state, const std::string& key, bool ours) {
  test_support::RunOptions options;
  options.input = input();
  options.unset = {"KARVO_COMMAND_TAIL"};
  options.timeout_seconds = 300;
  if (!ours) options.environment = {{"LC_ALL", "C"}};
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto result = ours ? test_support::run(programs_dir() / "sort", {}, options)
                       : test_support::run("/usr/bin/sort", {"-f"}, options);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.exit_status != 0) std::fprintf(stderr, "%s: %s\n", key.c_str(), result.errors.c_str());
    state.SetIterationTime(t);
    total += t;
  }
  seconds[key] = total / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(run_sort, dos_sort, std::string("sort"), true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_sort, gnu_sort_f, std::string("gnu"), false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (seconds.count("sort") && seconds.count("gnu") && seconds["gnu"] > 0)
    std::printf("sorting %d lines: sort / LC_ALL=C sort -f: time %.2f\n", line_count, seconds["sort"] / seconds["gnu"]);
  return 0;
}
