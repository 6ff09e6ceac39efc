// karvo show on a player's large collection: one world's title screen out
// of a world.zip of 4,000 worlds (with a title for each in desc), against
// Info-ZIP's `unzip -p world.zip NAME.ZZT` of the same member, each run as
// a program with its output piped, in turns. Prints the paired medians and
// their ratio; no pass or fail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/large_collection.h"
#include "bench/paired_runs.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace fs = std::filesystem;
using bench_runs::median;
using bench_runs::timed_run;

namespace {

constexpr int repetitions = 31;  // timed runs of each program, after one untimed warm-up

double show_ms = 0, unzip_ms = 0;

// karvo show W2000 --color=always against unzip -p world.zip W2000.ZZT,
// the first place alternating.
void show_one(benchmark::State& state) {
  static bench_collection::LargeCollection c;
  test_support::RunOptions options;
  options.environment = {{"HOME", c.home.string()}};
  options.unset = {"XDG_CONFIG_HOME", "NO_COLOR"};
  auto ours = [&] {
    return timed_run(bench_collection::programs_dir() / "karvo", {"show", c.wanted, "--color=always"}, options);
  };
  auto theirs = [&] {
    return timed_run("/usr/bin/unzip", {"-p", c.archive().string(), c.wanted + ".ZZT"}, options);
  };
  const auto medians = bench_runs::paired_runs(state, ours, theirs);
  show_ms = medians.ours;
  unzip_ms = medians.theirs;
  state.counters["show_ms"] = show_ms;
  state.counters["unzip_ms"] = unzip_ms;
}

BENCHMARK(show_one)->UseManualTime()->Iterations(repetitions)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (unzip_ms > 0)
    std::printf(
        "one world's title screen out of %d packed worlds, medians of %d paired runs: karvo show "
        "%.2f ms, "
        "unzip -p %.2f ms, ratio %.2f\n",
        bench_collection::members, repetitions, show_ms, unzip_ms, show_ms / unzip_ms);
  return 0;
}
