// The menu's keys V and / on a player's large collection of 4,000 worlds.
// V: from the key to the last cell of the title screen in the menu's
// screen (the world read out of world.zip in memory, board 0 and the
// sidebar drawn, the cells painted), against Info-ZIP's
// `unzip -p world.zip NAME.ZZT` of the same member as a program, in turns.
// /: one key typed, a search through all 4,000 names and titles that finds
// nothing (the longest a key can take). Prints the figures; no pass or fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/large_collection.h"
#include "bench/paired_runs.h"
#include "common/config.h"
#include "menu/menu_program.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace {

constexpr int repetitions = 31;
double view_ms = 0, unzip_ms = 0, find_ms = 0;

void view_one(benchmark::State& state) {
  static bench_collection::LargeCollection c;
  platform::Console console(platform::make_headless_backend());
  platform::FileSystem fs({{'C', c.drive}}, 'C');
  fs.change_directory("C:\\KARVO");
  menu::MenuProgram program{.console = console, .fs = fs};
  program.config = common::read_config(fs);
  const std::string title = "The adventure of world number 2000";
  auto ours = [&] {
    const auto start = std::chrono::steady_clock::now();
    menu::draw_world_view(program, c.wanted, title);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  test_support::RunOptions options;
  auto theirs = [&] {
    return bench_runs::timed_run("/usr/bin/unzip", {"-p", c.archive().string(), c.wanted + ".ZZT"},
                                 options);
  };
  const auto medians = bench_runs::paired_runs(state, ours, theirs);
  view_ms = medians.ours;
  unzip_ms = medians.theirs;
  state.counters["view_ms"] = view_ms;
  state.counters["unzip_ms"] = unzip_ms;
}
BENCHMARK(view_one)->UseManualTime()->Iterations(repetitions)->Unit(benchmark::kMillisecond);

void find_one_key(benchmark::State& state) {
  menu::WorldTables tables;
  for (int i = 0; i < bench_collection::members; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "W%04d", i);
    tables.worlds.push_back(name);
    tables.titles.push_back("The adventure of world number " + std::to_string(i));
  }
  const menu::WorldSearch search(tables);
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(search.find_from("castle of doom", 2000));
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  find_ms = bench_runs::median(times) * 1000;
  state.counters["find_ms"] = find_ms;
}
BENCHMARK(find_one_key)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (unzip_ms > 0)
    std::printf(
        "V: one world's title screen out of %d packed worlds, medians of %d paired runs: the view "
        "%.2f ms, "
        "unzip -p %.2f ms, ratio %.2f\n",
        bench_collection::members, repetitions, view_ms, unzip_ms, view_ms / unzip_ms);
  if (find_ms > 0)
    std::printf("/: one key typed among %d worlds, a text no world holds: %.3f ms (median)\n",
                bench_collection::members, find_ms);
  return 0;
}
