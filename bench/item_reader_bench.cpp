// Reading a saves index of 10,000 records (30,000 lines) with the item
// reader, against std::getline on the same file. The item reader works a
// byte at a time through the platform's text file; the ratio of the two
// should stay under 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "common/readers.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

namespace {

constexpr int records = 10000;

struct SavesIndex {
  test_support::TempDir dir;
  platform::FileSystem fs{{{'C', dir.path()}}, 'C'};
  SavesIndex() {
    std::string bytes;
    char id[16];
    for (int i = 0; i < records; ++i) {
      std::snprintf(id, sizeof id, "SG%04d", i);
      bytes += "WORLD" + std::to_string(i % 97) + "\r\n" + id + "\r\n" + "SAVE" +
               std::to_string(i % 13) + "\r\n";
    }
    test_support::write_file(dir / "SAVES", bytes);
  }
};

SavesIndex& index() {
  static SavesIndex saves;
  return saves;
}

std::size_t read_with_items() {
  platform::TextInput in(index().fs, "saves");
  std::size_t total = 0;
  do {
    total += common::read_item(in).size();
    total += common::read_item(in).size();
    total += common::read_item(in).size();
  } while (!in.at_end());
  return total;
}

std::size_t read_with_getline() {
  std::ifstream in(index().dir / "SAVES", std::ios::binary);
  std::size_t total = 0;
  for (std::string line; std::getline(in, line);) total += line.size() - 1;  // without the CR
  return total;
}

void BM_ItemReader(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_with_items());
}
BENCHMARK(BM_ItemReader)->Unit(benchmark::kMillisecond);

void BM_Getline(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_with_getline());
}
BENCHMARK(BM_Getline)->Unit(benchmark::kMillisecond);

// One whole read, in seconds.
template <typename Read>
double seconds(Read read) {
  auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(read());
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (read_with_items() != read_with_getline()) {
    std::printf("item reader and getline read different texts\n");
    return 1;
  }
  // For the ratio: the best of many reads of each, taken in turns, so that
  // a busy machine slows both alike.
  double items = 1e9;
  double lines = 1e9;
  for (int i = 0; i < 100; ++i) {
    items = std::min(items, seconds(read_with_items));
    lines = std::min(lines, seconds(read_with_getline));
  }
  std::printf("saves index of %d records: item reader %.2f ms, getline %.2f ms, ratio %.2f (target: under 2)\n",
              records, items * 1e3, lines * 1e3, items / lines);
  return 0;
}
