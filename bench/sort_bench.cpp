// Sorting 100,000 lines: the DOS sort program against GNU sort -f in the C
// locale, both run as programs with the lines on standard input, in turn
// (bench_runs::paired_runs). Prints the medians and their ratio (target:
// at most 1.0); no pass or fail.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/paired_runs.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int line_count = 100000;
constexpr int iterations = 21;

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

bench_runs::Paired figures;

void sort_lines(benchmark::State& state) {
  test_support::RunOptions ours_options;
  ours_options.input = input();
  ours_options.unset = {"KARVO_COMMAND_TAIL"};
  ours_options.timeout_seconds = 300;
  test_support::RunOptions gnu_options = ours_options;
  gnu_options.environment = {{"LC_ALL", "C"}};
  figures = bench_runs::paired_runs(
      state, [&] { return bench_runs::timed_run(programs_dir() / "sort", {}, ours_options); },
      [&] { return bench_runs::timed_run("/usr/bin/sort", {"-f"}, gnu_options); });
  state.counters["ours_ms"] = figures.ours;
  state.counters["gnu_ms"] = figures.theirs;
}

BENCHMARK(sort_lines)->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (figures.theirs > 0)
    std::printf("sorting %d lines, medians of %d paired runs: sort %.1f ms, LC_ALL=C sort -f %.1f ms: "
                "time %.2f (target: at most 1.0)\n",
                line_count, iterations, figures.ours, figures.theirs, figures.ours / figures.theirs);
  return 0;
}
