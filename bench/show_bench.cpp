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

#include "bench/paired_runs.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace fs = std::filesystem;
using bench_runs::median;
using bench_runs::timed_run;

namespace {

constexpr int members = 4000;
constexpr int repetitions = 31;  // timed runs of each program, after one untimed warm-up

fs::path programs_dir() {
  const char* build = std::getenv("KARVO_BUILD_DIR");
  return build ? fs::absolute(fs::path(build) / "bin") : test_support::bin_dir();
}

// A set-up drive whose world.zip holds `members` worlds, packed by pkzip as
// the menu packs them: the real game's worlds when the fixtures are here,
// else generated worlds of 16 boards; and a home that remembers the drive.
struct Collection {
  test_support::TempDir root;
  fs::path drive = root / "dos";
  fs::path home = root / "home";
  std::string wanted = "W2000";
  fs::path archive() const { return drive / "KARVO" / "WORLD.ZIP"; }

  Collection() {
    fs::create_directories(drive / "ZZT");
    fs::create_directories(drive / "KARVO");
    fs::create_directories(home / ".config" / "karvo");
    test_support::write_file(home / ".config" / "karvo" / "config",
                             "drive=" + drive.string() + "\n");
    test_support::write_file(drive / "KARVO" / "KARVO.CFG",
                             "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\r\n");
    std::vector<std::string> models;
    if (const fs::path fixtures = test_support::fixtures_dir(); !fixtures.empty())
      for (const char* file : {"DEMO30.ZZT", "TIMMY30.ZZT"})
        models.push_back(test_support::read_file(fixtures / file));
    if (models.empty())
      models.push_back(
          world_format::make_world({"W", world_format::default_board_names(16), false}));
    std::string list, desc;
    for (int i = 0; i < members; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "W%04d", i);
      test_support::write_file(drive / "ZZT" / (std::string(name) + ".ZZT"),
                               models[static_cast<std::size_t>(i) % models.size()]);
      list += std::string(name) + ".ZZT\r\n";
      desc += std::string(name) + "\r\nThe adventure of world number " + std::to_string(i) + "\r\n";
    }
    test_support::write_file(drive / "KARVO" / "zztzip", list);
    test_support::write_file(drive / "KARVO" / "DESC", desc);
    test_support::RunOptions options;
    options.working_directory = drive / "ZZT";
    options.environment = {{"KARVO_DRIVE_C", drive.string()}};
    options.timeout_seconds = 600;
    auto packed = test_support::run(
        programs_dir() / "pkzip", {"C:\\KARVO\\world", "@C:\\KARVO\\zztzip", "-m", "-ex"}, options);
    if (packed.exit_status != 0)
      std::fprintf(stderr, "packing the collection failed: %s\n", packed.output.c_str());
  }
};

double show_ms = 0, unzip_ms = 0;

// karvo show W2000 --color=always against unzip -p world.zip W2000.ZZT,
// the first place alternating.
void show_one(benchmark::State& state) {
  static Collection c;
  test_support::RunOptions options;
  options.environment = {{"HOME", c.home.string()}};
  options.unset = {"XDG_CONFIG_HOME", "NO_COLOR"};
  auto ours = [&] {
    return timed_run(programs_dir() / "karvo", {"show", c.wanted, "--color=always"}, options);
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
        members, repetitions, show_ms, unzip_ms, show_ms / unzip_ms);
  return 0;
}
