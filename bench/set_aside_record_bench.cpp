// A start of the menu program that finds a large set-aside record (one a
// damaged disk or a hand edit left): 1, 4 and 10 MB of pairs, half of them
// names of files given back already, half pairs that name no file of the
// ZZT directory (a path), which are passed over with one warning. The
// figure is the whole start to its first menu key, in milliseconds; the
// time per MB should stay flat (the reading is linear in the size).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/paired_runs.h"
#include "tests/support/test_drive.h"
#include "tests/support/test_support.h"

namespace {

// `megabytes` of record: pairs of a name and its set-aside name.
std::string set_aside_record(int megabytes) {
  std::string record;
  const std::size_t size = static_cast<std::size_t>(megabytes) << 20;
  char pair[64];
  for (long n = 0; record.size() < size; ++n) {
    // Even: a file given back already; odd: a path, passed over.
    std::snprintf(pair, sizeof pair, n % 2 ? "..\\F%07ld\r\nF%07ld.HMB\r\n" : "F%07ld.SAV\r\nF%07ld.HMB\r\n", n, n);
    record += pair;
  }
  return record;
}

void BM_StartWithALargeSetAsideRecord(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  test_support::TestDrive drive;
  const std::string record = set_aside_record(megabytes);
  test_support::RunOptions options;
  options.working_directory = drive.path("KARVO");
  options.environment = {{"KARVO_DRIVE_C", drive.root().string()},
                         {"KARVO_CONSOLE", "headless"},
                         {"KARVO_COMMAND_TAIL", " \xff"}};
  options.unset = {"COMSPEC"};
  options.input = " q";  // the warning's key, then quit in the menu
  const auto karvoexe = drive.find("KARVO/KARVOEXE.EXE");
  // One untimed start: the page cache and the program images.
  drive.put("KARVO/SETASIDE", record);
  bench_runs::timed_run(karvoexe, {}, options);
  std::vector<double> times;
  for (auto _ : state) {
    drive.put("KARVO/SETASIDE", record);
    const double seconds = bench_runs::timed_run(karvoexe, {}, options);
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1000);
  }
  const double median = bench_runs::median(times);
  state.counters["ms"] = median;
  state.counters["ms_per_MB"] = median / megabytes;
}

BENCHMARK(BM_StartWithALargeSetAsideRecord)->Arg(1)->Arg(4)->Arg(10)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
