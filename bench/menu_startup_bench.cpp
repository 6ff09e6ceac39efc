// Start-up of the menu program up to its first key wait, on two drives laid
// out by make-drive: the delivered kit as it comes (one world, one saved
// game) and a large installation (1,000 worlds with titles, 9,999 saved-game
// records, 100 exclusions, a ZZT directory of 500 files that holds nothing
// new: 100 worlds of the exclusion list, 100 saved games of those worlds and
// 300 other files).
//
// The figure is karvoexe's own CPU time (user + system of that process
// only). The directory listing it starts runs in a child shell, whose time
// karvoexe collects when it waits for it, so neither wait4's nor
// getrusage's figures would do: both add the waited-for descendants. Here
// karvoexe's standard input is a pipe that stays open; once the program
// sits in read(0) — the menu's first key wait, as nothing before it asks for
// a key on these drives — its process CPU clock and VmHWM are read, then the
// pipe is closed and the program ends at the end of its input. Prints the
// figures, the large/small ratio of each pair of runs (target: at most 2.0
// at the median, 2.5 at the worst) and the peak memory with the large lists
// (target: under 16 MB); no pass or fail.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/paired_runs.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace fs = std::filesystem;
using bench_runs::median;

namespace {

constexpr int iterations = 30;

constexpr int world_count = 1000;
constexpr int saved_game_records = 9999;
constexpr int exclusion_count = 100;
constexpr int excluded_saved_games = 100;
constexpr int other_files = 300;  // ZZT.EXE from make-drive is one of them

fs::path build_dir() {
  const char* build = std::getenv("KARVO_BUILD_DIR");
  return build ? fs::absolute(fs::path(build)) : test_support::bin_dir().parent_path();
}

std::string numbered(const char* format, int number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "menu_startup_bench: %s\n", what.c_str());
  std::exit(1);
}

void run_or_fail(const fs::path& program, const std::vector<std::string>& arguments,
                 const test_support::RunOptions& options = {}) {
  auto result = test_support::run(program, arguments, options);
  if (result.exit_status != 0)
    fail(program.string() + " failed (" + std::to_string(result.exit_status) + "): " + result.output +
         result.errors);
}

// A drive from make-drive, set up the way karvoset leaves it: karvo.cfg
// written and the archives renamed from .war to .zip.
struct Drive {
  test_support::TempDir root;

  Drive() {
    test_support::RunOptions options;
    options.environment["KARVO_BUILD_DIR"] = build_dir().string();
    options.timeout_seconds = 300;
    run_or_fail("/bin/bash", {(test_support::source_dir() / "scripts" / "make-drive").string(),
                              root.path().string()},
                options);
    write("KARVO.CFG", "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\r\n");
    fs::rename(kit() / "WORLD.WAR", kit() / "WORLD.ZIP");
    fs::rename(kit() / "SAVES.WAR", kit() / "SAVES.ZIP");
  }

  fs::path kit() const { return root / "KARVO"; }
  fs::path zzt() const { return root / "ZZT"; }
  void write(const std::string& name, const std::string& bytes) const {
    test_support::write_file(kit() / name, bytes);
  }
};

Drive& small_drive() {
  static Drive drive;
  return drive;
}

// The large installation's lists and its ZZT directory.
void fill_large(Drive& d) {
  const fs::path makeworld = build_dir() / "bin" / "makeworld";
  std::string worlds, desc, saves, exclude;
  for (int i = 1; i <= world_count; ++i) {
    const std::string name = numbered("WLD%04d", i);
    worlds += name + "\r\n";
    desc += name + "\r\n" + "The adventure of world number " + std::to_string(i) + "\r\n";
  }
  for (int i = 0; i < saved_game_records; ++i) {
    saves += numbered("WLD%04d", i % world_count + 1) + "\r\n" + numbered("SG%04d", i) + "\r\n" +
             numbered("SAVE%d", i % 7) + "\r\n";
  }
  // The excluded worlds lie in the ZZT directory with saved games of
  // theirs: each one is looked at and passed over, and nothing is new.
  for (int i = 1; i <= exclusion_count; ++i) {
    const std::string name = numbered("XCL%04d", i);
    exclude += name + "\r\n";
    run_or_fail(makeworld, {(d.zzt() / (name + ".ZZT")).string(), name});
  }
  for (int i = 1; i <= excluded_saved_games; ++i) {
    run_or_fail(makeworld, {(d.zzt() / numbered("XSAV%04d.SAV", i)).string(),
                            numbered("XCL%04d", (i - 1) % exclusion_count + 1), "--saved"});
  }
  const char* extensions[] = {".TXT", ".DAT", ".HI", ".BRD", ".BAK", ".DOC"};
  for (int i = 1; i < other_files; ++i) {
    test_support::write_file(d.zzt() / (numbered("FILE%04d", i) + extensions[i % 6]),
                             "Some other file of the ZZT directory, number " + std::to_string(i) + "\r\n");
  }
  d.write("WORLDS", worlds);
  d.write("DESC", desc);
  d.write("SAVES", saves);
  d.write("EXCLUDE", exclude);
  d.write("LASTSG", " " + std::to_string(saved_game_records) + " \r\n");
}

Drive& large_drive() {
  static Drive drive;
  static const bool filled = (fill_large(drive), true);
  (void)filled;
  return drive;
}

std::string read_proc(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the process is blocked reading its standard input: the key wait.
bool waiting_for_key(pid_t pid) {
  const std::string call = read_proc(pid, "syscall");
  if (!call.empty()) {
    std::istringstream fields(call);
    std::string number, fd;
    fields >> number >> fd;
    return number == std::to_string(SYS_read) && fd == "0x0";
  }
  // Without /proc/PID/syscall: asleep in a pipe read (karvoexe reads no
  // other pipe while it waits; it waits for its children in wait4).
  return read_proc(pid, "wchan").find("pipe_read") != std::string::npos;
}

long peak_kib(pid_t pid) {
  std::istringstream status(read_proc(pid, "status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

struct Sample {
  double cpu_seconds = 0;   // karvoexe's own, to the first key wait
  double wall_seconds = 0;  // from start to the first key wait, children included
  long peak_kib = -1;
  int exit_status = -1;
  bool reached_key_wait = false;
  std::string errors;
};

Sample start_menu(const Drive& drive, const fs::path& screen_log = {}) {
  const fs::path program = drive.kit() / "KARVOEXE.EXE";
  const fs::path errors = drive.root / "bench-errors.txt";
  std::vector<std::string> environment;
  const std::map<std::string, std::string> set = {
      {"KARVO_CONSOLE", "headless"},
      {"KARVO_DRIVE_C", drive.root.path().string()},
      {"KARVO_COMMAND_TAIL", " \xff"},
      {"COMSPEC", "C:\\COMMAND.COM"},
  };
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (!set.count(key) && key != "KARVO_SCREEN_LOG") environment.push_back(entry);
  }
  for (const auto& [key, value] : set) environment.push_back(key + "=" + value);
  if (!screen_log.empty()) environment.push_back("KARVO_SCREEN_LOG=" + screen_log.string());

  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string directory = drive.kit().string();

  int keys[2];
  if (::pipe2(keys, O_CLOEXEC) != 0) fail("cannot make a pipe");
  const int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int error_out = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (null_out < 0 || error_out < 0) fail("cannot open the output files");

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) fail("cannot fork");
  if (pid == 0) {
    ::dup2(keys[0], 0);
    ::dup2(null_out, 1);
    ::dup2(error_out, 2);
    if (::chdir(directory.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(keys[0]);
  ::close(null_out);
  ::close(error_out);

  Sample sample;
  clockid_t clock;
  const bool have_clock = ::clock_getcpuclockid(pid, &clock) == 0;
  int wait_status = 0;
  bool ended = false;
  const auto give_up = start + std::chrono::seconds(120);
  while (!ended) {
    if (::waitpid(pid, &wait_status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    if (waiting_for_key(pid)) {
      sample.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      timespec cpu{};
      if (have_clock && ::clock_gettime(clock, &cpu) == 0)
        sample.cpu_seconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
      sample.peak_kib = peak_kib(pid);
      sample.reached_key_wait = true;
      break;
    }
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(pid, SIGKILL);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ::close(keys[1]);  // the end of its input: the program ends at the key wait
  if (!ended) {
    while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
  }
  sample.exit_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  sample.errors = test_support::read_file(errors);
  return sample;
}

// One run with the screen logged, to show that the start-up went through to
// the menu (and not, say, to a duplicate warning's key wait).
void check_reaches_menu(const char* label, const Drive& drive) {
  const fs::path log = drive.root / "bench-screen.log";
  fs::remove(log);
  const Sample sample = start_menu(drive, log);
  bool menu = false;
  if (fs::exists(log)) {
    const auto screens = test_support::read_screen_log(log);
    menu = !screens.empty() && screens.back().text.at(0).find("ENTER-Play,Q-Quit") != std::string::npos;
  }
  if (!menu || !sample.reached_key_wait || sample.exit_status != 2)
    std::printf("warning: the %s start-up did not end at the menu's key wait (status %d): %s\n", label,
                sample.exit_status, sample.errors.c_str());
}

struct Figures {
  std::vector<double> cpu, wall;
  long peak_kib = 0;
};
Figures small_figures, large_figures;
std::vector<double> pair_ratios;  // large/small CPU time of each pair of runs

// One start on `d`, added to `f`; false (the run named in the error) when it
// did not reach the menu's key wait.
bool start_once(benchmark::State& state, const char* label, const Drive& d, Figures& f) {
  const Sample sample = start_menu(d);
  if (!sample.reached_key_wait || sample.exit_status != 2) {
    state.SkipWithError((std::string("karvoexe did not reach its first key wait on the ") + label +
                         " drive: status " + std::to_string(sample.exit_status) + " " + sample.errors)
                            .c_str());
    return false;
  }
  f.cpu.push_back(sample.cpu_seconds);
  f.wall.push_back(sample.wall_seconds);
  f.peak_kib = std::max(f.peak_kib, sample.peak_kib);
  return true;
}

// A start on each drive per iteration, the first place alternating, so that
// the machine's drift weighs on both runs of a pair alike; the figure of
// each pair is its ratio large/small. The iteration's time is the large
// start's.
void start_up_paired(benchmark::State& state) {
  const Drive& small = small_drive();
  const Drive& large = large_drive();
  bool small_first = true;
  for (auto _ : state) {
    const bool ran = small_first ? start_once(state, "small", small, small_figures) &&
                                       start_once(state, "large", large, large_figures)
                                 : start_once(state, "large", large, large_figures) &&
                                       start_once(state, "small", small, small_figures);
    if (!ran) break;
    small_first = !small_first;
    state.SetIterationTime(large_figures.cpu.back());
    if (small_figures.cpu.back() > 0) pair_ratios.push_back(large_figures.cpu.back() / small_figures.cpu.back());
  }
  state.counters["peak_KiB"] = static_cast<double>(large_figures.peak_kib);
}

BENCHMARK(start_up_paired)->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Drives first, outside the timed runs, and one logged run on each.
  check_reaches_menu("small", small_drive());
  check_reaches_menu("large", large_drive());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const Figures& small = small_figures;
  const Figures& large = large_figures;
  if (pair_ratios.empty()) {
    std::printf("menu start-up: no figures (see the errors above)\n");
    return 0;
  }
  const double small_cpu = median(small.cpu), large_cpu = median(large.cpu);
  const double small_best = *std::min_element(small.cpu.begin(), small.cpu.end());
  const double large_best = *std::min_element(large.cpu.begin(), large.cpu.end());
  std::printf("menu start-up to the first key wait, karvoexe's own CPU time (user+sys), %zu paired runs:\n",
              pair_ratios.size());
  std::printf("  small (kit: 1 world, 1 saved game):        median %7.2f ms, fastest %7.2f ms (wall %.2f ms)\n",
              small_cpu * 1e3, small_best * 1e3, median(small.wall) * 1e3);
  std::printf("  large (%d worlds, %d saves, %d excl.): median %7.2f ms, fastest %7.2f ms (wall %.2f ms)\n",
              world_count, saved_game_records, exclusion_count, large_cpu * 1e3, large_best * 1e3,
              median(large.wall) * 1e3);
  std::printf("  CPU time ratio large/small of each pair: median %.2f, worst %.2f (target: at most 2.0 and 2.5)\n",
              median(pair_ratios), *std::max_element(pair_ratios.begin(), pair_ratios.end()));
  std::printf("  peak memory (VmHWM) large: %.2f MiB, small: %.2f MiB (target: large under 16 MB)\n",
              static_cast<double>(large.peak_kib) / 1024.0, static_cast<double>(small.peak_kib) / 1024.0);
  return 0;
}
