#pragma once
// Timing whole processes for the benchmarks that set ours against a peer
// program: one run timed, medians, and runs of the two in turn with the
// first place alternating, so that the machine's drift weighs on both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace bench_runs {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Seconds of one run of `program`; a failed run is reported, not hidden.
inline double timed_run(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const test_support::RunOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  const auto result = test_support::run(program, args, options);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result.exit_status != 0)
    std::fprintf(stderr, "%s failed: %s%s\n", program.c_str(), result.output.c_str(), result.errors.c_str());
  return elapsed;
}

struct Paired {
  double ours = 0, theirs = 0;  // medians in milliseconds
};

// One untimed run of each (page cache, program images), then a run of each
// per iteration, the first place alternating; the iteration's time is ours.
template <typename Ours, typename Theirs>
Paired paired_runs(benchmark::State& state, Ours ours, Theirs theirs) {
  ours();
  theirs();
  std::vector<double> a, b;
  bool ours_first = true;
  for (auto _ : state) {
    if (ours_first) {
      a.push_back(ours());
      b.push_back(theirs());
    } else {
      b.push_back(theirs());
      a.push_back(ours());
    }
    state.SetIterationTime(a.back());
    ours_first = !ours_first;
  }
  return {median(a) * 1000, median(b) * 1000};
}

}  // namespace bench_runs
