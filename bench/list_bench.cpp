// karvo list on collections of 100 / 1,000 / 10,000 / 30,000 worlds, each
// with a title and a saved game in the index (the ZZT directory empty),
// run as a program with its output piped. Prints the median of each; the
// aim is 0.1 s or less at 30,000, growing in step with the collection.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/large_collection.h"
#include "bench/paired_runs.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using bench_runs::median;
using bench_runs::timed_run;

namespace {

constexpr int repetitions = 15;  // timed runs at each size, after one untimed warm-up

// A set-up drive of `worlds` worlds W00000 ..., each titled in desc and
// with one saved game in the saves index, and a home that remembers it.
struct Collection {
  test_support::TempDir root;
  fs::path drive = root / "dos";
  fs::path home = root / "home";

  explicit Collection(int worlds) {
    fs::create_directories(drive / "ZZT");
    fs::create_directories(drive / "KARVO");
    fs::create_directories(home / ".config" / "karvo");
    test_support::write_file(home / ".config" / "karvo" / "config", "drive=" + drive.string() + "\n");
    test_support::write_file(drive / "KARVO" / "KARVO.CFG", "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\r\n");
    test_support::write_file(drive / "KARVO" / "KARVO.BAT", "@echo off\r\n");
    test_support::write_file(drive / "KARVO" / "EXCLUDE", "ZZT\r\n");
    std::string list, desc, saves;
    for (int i = 0; i < worlds; ++i) {
      char name[16], id[16];
      std::snprintf(name, sizeof name, "W%05d", i);
      std::snprintf(id, sizeof id, "SG%04d", i % 10000);
      list += std::string(name) + "\r\n";
      desc += std::string(name) + "\r\nThe adventure of world number " + std::to_string(i) + "\r\n";
      // Saved games in another order than the worlds, as they come in.
      char of[16];
      std::snprintf(of, sizeof of, "W%05d", (i * 7919) % worlds);
      saves += std::string(of) + "\r\n" + id + "\r\nSAVE" + std::to_string(i % 1000) + "\r\n";
    }
    test_support::write_file(drive / "KARVO" / "WORLDS", list);
    test_support::write_file(drive / "KARVO" / "DESC", desc);
    test_support::write_file(drive / "KARVO" / "SAVES", saves);
  }
};

std::map<int, double> list_ms;

void list_collection(benchmark::State& state) {
  const int worlds = static_cast<int>(state.range(0));
  Collection c(worlds);
  test_support::RunOptions options;
  options.environment = {{"HOME", c.home.string()}};
  options.unset = {"XDG_CONFIG_HOME"};
  auto run = [&] { return timed_run(bench_collection::programs_dir() / "karvo", {"list"}, options); };
  run();
  std::vector<double> times;
  for (auto _ : state) {
    times.push_back(run());
    state.SetIterationTime(times.back());
  }
  list_ms[worlds] = median(times) * 1000;
  state.counters["list_ms"] = list_ms[worlds];
}

BENCHMARK(list_collection)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->UseManualTime()
    ->Iterations(repetitions)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (list_ms.empty()) return 0;
  std::printf("karvo list, worlds and saved games each, median of %d runs:", repetitions);
  for (const auto& [worlds, ms] : list_ms) std::printf("  %d: %.1f ms", worlds, ms);
  std::printf("\n");
  return 0;
}
