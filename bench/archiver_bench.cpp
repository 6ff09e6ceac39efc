// Packing and unpacking 200 world-like files, and the two everyday runs on
// a player's collection (unpack one world, add one world and move it) on
// archives of 1, 500 and 4,000 members: PKZIP/PKUNZIP against Info-ZIP's
// zip and unzip, each run as a program the way the menu runs it. Prints
// the medians and their ratios; no pass or fail. Packing is also compared
// with zip followed by the flush to disk that pkzip does before -m deletes
// the files, so that both make the same promise.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/batch_files.h"
#include "platform/durable.h"
#include "platform/files.h"
#include "bench/paired_runs.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

extern char** environ;

namespace fs = std::filesystem;
using bench_runs::median;
using bench_runs::Paired;
using bench_runs::timed_run;

namespace {

constexpr int file_count = 200;

fs::path programs_dir() {
  const char* build = std::getenv("KARVO_BUILD_DIR");
  return build ? fs::absolute(fs::path(build) / "bin") : test_support::bin_dir();
}

// Board-like bytes: rows of runs (count, element, colour) drawn from a few
// rows that repeat with small changes, as a world file's boards do; they
// pack to a fraction of their size.
std::string world_like(std::mt19937& random, std::size_t size) {
  std::uniform_int_distribution<int> element(0, 7), colour(0, 15), count(1, 60), change(0, 9);
  std::vector<std::string> rows(6);
  for (auto& row : rows)
    for (int i = 0; i < 20; ++i) {
      row += static_cast<char>(count(random));
      row += static_cast<char>(element(random) * 3);
      row += static_cast<char>(colour(random) < 12 ? 0x0E : colour(random));
    }
  std::string out;
  out.reserve(size + 64);
  std::uniform_int_distribution<std::size_t> pick(0, rows.size() - 1);
  while (out.size() < size) {
    std::string row = rows[pick(random)];
    if (change(random) == 0) row[static_cast<std::size_t>(count(random))] = static_cast<char>(random() & 0xFF);
    out += row;
  }
  out.resize(size);
  return out;
}

// The archiver runs in the drive's ZZT directory, as the menu starts it.
test_support::RunOptions run_in_zzt_directory(const fs::path& drive) {
  test_support::RunOptions o;
  o.working_directory = drive / "ZZT";
  o.environment = {{"KARVO_DRIVE_C", drive.string()}};
  o.unset = {"KARVO_COMMAND_TAIL"};
  o.timeout_seconds = 300;
  return o;
}

struct Drive {
  test_support::TempDir root;
  std::map<std::string, std::string> files;  // name -> content

  Drive() {
    std::mt19937 random(2024);
    std::uniform_int_distribution<std::size_t> size(2 * 1024, 30 * 1024);
    std::string list;
    for (int i = 0; i < file_count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "W%05d.ZZT", i);
      files[name] = world_like(random, size(random));
      list += std::string(name) + "\r\n";
    }
    fs::create_directories(root / "ZZT");
    fs::create_directories(root / "KARVO");
    test_support::write_file(root / "KARVO" / "zztzip", list);
  }
  void lay_out_files() const {
    for (const auto& [name, content] : files) test_support::write_file(root / "ZZT" / name, content);
  }
  void clear_folder(const fs::path& folder) const {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  }
  test_support::RunOptions options() const { return run_in_zzt_directory(root.path()); }
};

Drive& drive() {
  static Drive d;
  return d;
}

std::map<std::string, double> seconds;     // per program, median of its timed runs
std::map<std::string, double> sizes;       // archive bytes

constexpr int repetitions = 11;  // timed runs of each program, after one untimed warm-up
// Runs of a few milliseconds vary with the machine's load by more than the
// differences they are to show: many more of them.
constexpr int short_repetitions = 101;
constexpr int launch_repetitions = 31;

enum class Packer { pkzip, zip, zip_then_sync };

// One packing run from the same starting state: the 200 files in ZZT, the
// list file in KARVO, no archive yet.
double pack_once(Packer packer) {
  auto& d = drive();
  d.clear_folder(d.root / "KARVO");
  std::string list;
  for (const auto& [name, content] : d.files) list += name + "\r\n";
  test_support::write_file(d.root / "KARVO" / "zztzip", list);
  d.lay_out_files();
  const fs::path archive = d.root / "KARVO" / "WORLD.ZIP";
  if (packer == Packer::pkzip)
    return timed_run(programs_dir() / "pkzip", {"C:\\KARVO\\world", "@C:\\KARVO\\zztzip", "-m", "-ex"}, d.options());
  auto o = d.options();
  o.input = list;
  auto start = std::chrono::steady_clock::now();
  timed_run("/usr/bin/zip", {"-q", "-9", "-m", archive.string(), "-@"}, o);
  // pkzip flushes the archive to disk before -m deletes anything; zip does
  // not. This variant adds the same flush to zip's run, to show what it costs.
  if (packer == Packer::zip_then_sync && !platform::make_durable(archive))
    std::fprintf(stderr, "could not flush %s\n", archive.c_str());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The programs compared take turns within each iteration, the first place
// rotating, so that a change in the machine's load falls on all of them.
void pack(benchmark::State& state) {
  const std::vector<std::pair<std::string, Packer>> packers = {
      {"pkzip", Packer::pkzip}, {"zip", Packer::zip}, {"zip+sync", Packer::zip_then_sync}};
  for (const auto& [key, packer] : packers) pack_once(packer);  // warm-up: page cache, program images
  std::map<std::string, std::vector<double>> runs;
  std::size_t turn = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < packers.size(); ++i) {
      const auto& [key, packer] = packers[(turn + i) % packers.size()];
      const double t = pack_once(packer);
      runs[key].push_back(t);
      if (packer == Packer::pkzip) state.SetIterationTime(t);
      sizes[key] = static_cast<double>(fs::file_size(drive().root / "KARVO" / "WORLD.ZIP"));
    }
    ++turn;
  }
  for (const auto& [key, times] : runs) {
    seconds[key] = median(times);
    state.counters[key + "_ms"] = seconds[key] * 1000;
  }
  state.counters["size_ratio"] = sizes["zip"] > 0 ? sizes["pkzip"] / sizes["zip"] : 0;
}

void extract(benchmark::State& state) {
  auto& d = drive();
  pack_once(Packer::pkzip);  // one archive for both, written by pkzip
  // The packing runs before leave megabytes to be written back, which the
  // kernel would write in the middle of these runs, on one program's time.
  ::sync();
  const fs::path archive = d.root / "KARVO" / "WORLD.ZIP";
  auto once = [&](bool ours) {
    d.clear_folder(d.root / "ZZT");
    return ours ? timed_run(programs_dir() / "pkunzip", {"C:\\KARVO\\world"}, d.options())
                : timed_run("/usr/bin/unzip", {"-q", "-o", archive.string()}, d.options());
  };
  once(true);  // warm-up
  once(false);
  std::vector<double> ours, theirs;
  bool ours_first = true;
  for (auto _ : state) {
    if (ours_first) {
      ours.push_back(once(true));
      theirs.push_back(once(false));
    } else {
      theirs.push_back(once(false));
      ours.push_back(once(true));
    }
    state.SetIterationTime(ours.back());
    ours_first = !ours_first;
  }
  seconds["pkunzip"] = median(ours);
  seconds["unzip"] = median(theirs);
  state.counters["pkunzip_ms"] = seconds["pkunzip"] * 1000;
  state.counters["unzip_ms"] = seconds["unzip"] * 1000;
}

// ------------------------------------------------------------ collections

// A world archive of `members` members, as a player's collection grows: the
// real game's worlds with a few bytes changed per member when the fixtures
// are there, else generated worlds of the demo's size that pack as well as
// the demo's do (to about a quarter): boards, and a part that packs little
// standing for the texts and programs of the objects. 4,000 members make an
// archive of about 25 MB.
struct Collection {
  test_support::TempDir root;
  int members;
  fs::path archive() const { return root / "KARVO" / "WORLD.ZIP"; }
  fs::path kept() const { return root / "KEPT.ZIP"; }  // the archive as laid out, outside the drive
  std::string wanted;                                  // the member unpacked
  std::string new_world;                               // the file added

  explicit Collection(int count) : members(count) {
    fs::create_directories(root / "ZZT");
    fs::create_directories(root / "KARVO");
    std::vector<std::string> models;
    if (const fs::path fixtures = test_support::fixtures_dir(); !fixtures.empty())
      for (const auto& entry : fs::directory_iterator(fixtures))
        if (entry.path().extension() == ".ZZT") models.push_back(test_support::read_file(entry.path()));
    std::mt19937 random(members);
    if (models.empty()) {
      std::string model = world_like(random, 20 * 1024);
      for (int k = 0; k < 5 * 1024; ++k) model += static_cast<char>(random() & 0xFF);
      models.push_back(model);
    }
    std::string list;
    for (int i = 0; i < members; ++i) {
      std::string content = models[static_cast<std::size_t>(i) % models.size()];
      for (int k = 0; k < 40; ++k) content[random() % content.size()] = static_cast<char>(random() & 0xFF);
      char name[16];
      std::snprintf(name, sizeof name, "W%04d.ZZT", i);
      test_support::write_file(root / "ZZT" / name, content);
      list += std::string(name) + "\r\n";
      if (i == members / 2) wanted = name;
    }
    new_world = models.front();
    test_support::write_file(root / "KARVO" / "zztzip", list);
    auto result = test_support::run(programs_dir() / "pkzip", {"C:\\KARVO\\world", "@C:\\KARVO\\zztzip", "-m", "-ex"},
                                    options());
    if (result.exit_status != 0) std::fprintf(stderr, "laying out %d members failed: %s\n", members, result.output.c_str());
    fs::copy_file(archive(), kept(), fs::copy_options::overwrite_existing);
    ::sync();  // the laying out written back now, not in the timed runs
  }
  test_support::RunOptions options() const { return run_in_zzt_directory(root.path()); }
  void empty_zzt() const {
    for (const auto& entry : fs::directory_iterator(root / "ZZT")) fs::remove_all(entry.path());
  }
  // The archive as laid out and the new world beside it, both on disk, so
  // that no writing of the set-up falls into the timed run.
  void fresh_archive_and_new_world() const {
    fs::copy_file(kept(), archive(), fs::copy_options::overwrite_existing);
    empty_zzt();
    test_support::write_file(root / "ZZT" / "NEW.ZZT", new_world);
    // On disk before the timed run; a refusal would only make the figure
    // noisier.
    (void)platform::make_durable(archive());
    (void)platform::make_durable(root / "ZZT" / "NEW.ZZT");
  }
};

Collection& collection(int members) {
  static std::map<int, std::unique_ptr<Collection>> made;
  auto& c = made[members];
  if (!c) c = std::make_unique<Collection>(members);
  return *c;
}

std::map<int, Paired> unpack_one_ms, add_one_ms;  // by member count

// Runs ours and theirs in turn (bench_runs::paired_runs) and shows the
// medians and their ratio.
template <typename Ours, typename Theirs>
Paired paired_runs_shown(benchmark::State& state, Ours ours, Theirs theirs) {
  const Paired p = bench_runs::paired_runs(state, ours, theirs);
  state.counters["ours_ms"] = p.ours;
  state.counters["theirs_ms"] = p.theirs;
  state.counters["ratio"] = p.theirs > 0 ? p.ours / p.theirs : 0;
  return p;
}

// pkunzip world W1234.ZZT against unzip -o world.zip W1234.ZZT, into a
// directory without the file.
void unpack_one(benchmark::State& state) {
  const auto& c = collection(static_cast<int>(state.range(0)));
  auto ours = [&] {
    c.empty_zzt();
    return timed_run(programs_dir() / "pkunzip", {"C:\\KARVO\\world", c.wanted}, c.options());
  };
  auto theirs = [&] {
    c.empty_zzt();
    return timed_run("/usr/bin/unzip", {"-q", "-o", c.archive().string(), c.wanted}, c.options());
  };
  fs::copy_file(c.kept(), c.archive(), fs::copy_options::overwrite_existing);
  unpack_one_ms[c.members] = paired_runs_shown(state, ours, theirs);
}

// pkzip world NEW.ZZT -m -ex against zip -9 -m world.zip NEW.ZZT followed by
// the flush of the archive (file and folder) that pkzip makes before it
// deletes anything.
void add_one(benchmark::State& state) {
  const auto& c = collection(static_cast<int>(state.range(0)));
  auto ours = [&] {
    c.fresh_archive_and_new_world();
    return timed_run(programs_dir() / "pkzip", {"C:\\KARVO\\world", "NEW.ZZT", "-m", "-ex"}, c.options());
  };
  auto theirs = [&] {
    c.fresh_archive_and_new_world();
    auto start = std::chrono::steady_clock::now();
    timed_run("/usr/bin/zip", {"-q", "-9", "-m", c.archive().string(), "NEW.ZZT"}, c.options());
    if (!platform::make_durable(c.archive())) std::fprintf(stderr, "could not flush %s\n", c.archive().c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  add_one_ms[c.members] = paired_runs_shown(state, ours, theirs);
}

// ------------------------------------------------------------ a launch

// The player's own wait: from ENTER on a world in the menu to the game's
// first key wait, through the whole chain the menu runs (the launch record,
// the renaming of saved games, PKUNZIP for the saved games and for the
// world, zzt.cfg, cont.bat, the menu's end, the shell running cont.bat and
// the game loading the world), as the screen log shows it: each program
// appends its screen there when it waits for a key. A drive laid out by
// make-drive and set up, with 4,000 worlds in the world archive and two
// saved games of the launched world (listed first in the menu, packed in
// the middle of the archive).
struct LaunchDrive {
  static constexpr int world_count = 4000;
  test_support::TempDir root;
  std::string world = "W2000";
  std::map<fs::path, std::string> menu_files;  // the KARVO directory before a launch, archives aside

  fs::path kit() const { return root / "KARVO"; }
  fs::path zzt() const { return root / "ZZT"; }

  LaunchDrive() {
    test_support::RunOptions options;
    options.environment["KARVO_BUILD_DIR"] = programs_dir().parent_path().string();
    options.timeout_seconds = 300;
    if (test_support::run("/bin/bash", {(test_support::source_dir() / "scripts" / "make-drive").string(),
                                        root.path().string()}, options).exit_status != 0)
      std::fprintf(stderr, "make-drive failed\n");
    test_support::write_file(kit() / "KARVO.CFG", "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\r\n");
    std::string batch;
    for (const auto& line : common::karvo_bat_lines()) batch += line + "\r\n";
    test_support::write_file(kit() / "KARVO.BAT", batch);
    fs::remove(kit() / "WORLD.WAR");
    fs::rename(kit() / "SAVES.WAR", kit() / "SAVES.ZIP");

    std::string worlds = world + "\r\n", desc = world + "\r\nThe launched world\r\n", list;
    const auto boards = world_format::default_board_names(12);
    for (int i = 0; i < world_count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "W%04d", i);
      test_support::write_file(zzt() / (std::string(name) + ".ZZT"), world_format::make_world({name, boards, false}));
      list += std::string(name) + ".ZZT\r\n";
      if (name != world) {
        worlds += std::string(name) + "\r\n";
        desc += std::string(name) + "\r\nWorld number " + std::to_string(i) + "\r\n";
      }
    }
    test_support::write_file(kit() / "zztzip", list);
    auto packed = test_support::run(programs_dir() / "pkzip", {"C:\\KARVO\\world", "@C:\\KARVO\\zztzip", "-m", "-ex"},
                                    run_in_zzt_directory(root.path()));
    if (packed.exit_status != 0) std::fprintf(stderr, "packing the worlds failed: %s\n", packed.output.c_str());
    fs::remove(kit() / "zztzip");
    // Two saved games of the world, beside the kit's one of WELCOME.
    for (const char* id : {"SG0001", "SG0002"})
      test_support::write_file(kit() / (std::string(id) + ".SAV"), world_format::make_world({world, boards, true}));
    packed = test_support::run(programs_dir() / "pkzip", {"C:\\KARVO\\saves", "C:\\KARVO\\SG000?.SAV", "-m", "-ex"},
                               run_in_zzt_directory(root.path()));
    if (packed.exit_status != 0) std::fprintf(stderr, "packing the saved games failed: %s\n", packed.output.c_str());
    test_support::write_file(kit() / "WORLDS", worlds);
    test_support::write_file(kit() / "DESC", desc);
    test_support::write_file(kit() / "SAVES", "WELCOME\r\nSG0000\r\nSAVED\r\n" + world + "\r\nSG0001\r\nFIRST\r\n" +
                                                  world + "\r\nSG0002\r\nSECOND\r\n");
    test_support::write_file(kit() / "LASTSG", " 2 \r\n");
    for (const auto& entry : fs::directory_iterator(kit()))
      if (entry.path().extension() != ".ZIP" && entry.path().extension() != ".EXE")
        menu_files[entry.path()] = test_support::read_file(entry.path());
  }

  // Back to the state before the launch: the ZZT directory holds only the
  // game, the menu directory only what it held.
  void restore() const {
    for (const auto& entry : fs::directory_iterator(zzt()))
      if (entry.path().filename() != "ZZT.EXE") fs::remove_all(entry.path());
    for (const auto& entry : fs::directory_iterator(kit()))
      if (entry.path().extension() != ".ZIP" && entry.path().extension() != ".EXE" && !menu_files.count(entry.path()))
        fs::remove_all(entry.path());
    for (const auto& [file, bytes] : menu_files) test_support::write_file(file, bytes);
  }
};

LaunchDrive& launch_drive() {
  static LaunchDrive d;
  return d;
}

// Each program of the chain appends a snapshot of the screen to the screen
// log when it waits for a key (and when it ends), in one write. Waits until
// a snapshot holding `text` has been appended past `seen` (which moves on),
// and gives the moment the log was seen to grow by it; false after 60 s.
// Only the log's size is looked at in between, so the moment is close.
bool await_snapshot(const fs::path& log, const std::string& text, std::uintmax_t& seen,
                    std::chrono::steady_clock::time_point& at) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(log, ec);
    if (ec || size <= seen) continue;
    const auto grown = std::chrono::steady_clock::now();
    const std::string bytes = test_support::read_file(log);
    const bool found = bytes.find(text, static_cast<std::size_t>(seen)) != std::string::npos;
    seen = size;
    if (found) {
      at = grown;
      return true;
    }
  }
  return false;
}

// One launch; the seconds from ENTER to the game's key wait, or a negative
// figure when the chain did not get there.
double launch_once(const LaunchDrive& d) {
  d.restore();
  const fs::path log = d.root / "launch-screens.log";
  fs::remove(log);
  std::vector<std::string> environment;
  const std::map<std::string, std::string> set = {{"KARVO_CONSOLE", "headless"},
                                                  {"KARVO_DRIVE_C", d.root.path().string()},
                                                  {"KARVO_SCREEN_LOG", log.string()},
                                                  {"COMSPEC", "C:\\COMMAND.COM"}};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (!set.count(key) && key != "KARVO_COMMAND_TAIL") environment.push_back(entry);
  }
  for (const auto& [key, value] : set) environment.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string shell = (d.root / "COMMAND.COM").string(), directory = d.kit().string();
  std::vector<char*> argv = {const_cast<char*>(shell.c_str()), const_cast<char*>("/C"), const_cast<char*>("karvo"),
                             nullptr};
  int keys[2];
  if (::pipe2(keys, O_CLOEXEC) != 0) return -1;
  const int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(keys[0], 0);
    ::dup2(null_out, 1);
    ::dup2(null_out, 2);
    if (::chdir(directory.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid > 0) ::setpgid(pid, pid);  // here too, so that the group is there for the kill below
  ::close(keys[0]);
  ::close(null_out);
  double seconds = -1;
  std::uintmax_t seen = 0;
  std::chrono::steady_clock::time_point menu, game;
  // The menu's screen at its key wait, then the game's.
  if (pid > 0 && await_snapshot(log, "ENTER-Play,Q-Quit", seen, menu)) {
    const auto enter = std::chrono::steady_clock::now();
    if (::write(keys[1], "\r", 1) == 1 && await_snapshot(log, "ZZT - game stand-in", seen, game))
      seconds = std::chrono::duration<double>(game - enter).count();
  }
  ::close(keys[1]);
  if (pid > 0) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return seconds;
}

std::map<std::string, double> launch_ms;

void launch(benchmark::State& state) {
  const LaunchDrive& d = launch_drive();
  if (launch_once(d) < 0) {  // warm-up, and a check that the chain gets to the game with the world
    state.SkipWithError("the launch did not reach the game's key wait");
    return;
  }
  bool unpacked = fs::exists(d.zzt() / (d.world + ".ZZT")) && fs::exists(d.zzt() / "FIRST.SAV") &&
                  fs::exists(d.zzt() / "SECOND.SAV");
  if (!unpacked) std::fprintf(stderr, "warning: the launch did not unpack %s and its two saved games\n", d.world.c_str());
  // The two PKUNZIP runs of the launch alone, as the menu runs them.
  auto o = run_in_zzt_directory(d.root.path());
  test_support::write_file(d.kit() / "FOREXT", "SG0001.SAV\r\nSG0002.SAV\r\n");
  std::vector<double> runs, unpacks;
  for (auto _ : state) {
    const double t = launch_once(d);
    if (t < 0) {
      state.SkipWithError("the launch did not reach the game's key wait");
      return;
    }
    runs.push_back(t);
    state.SetIterationTime(t);
    d.restore();
    test_support::write_file(d.kit() / "FOREXT", "SG0001.SAV\r\nSG0002.SAV\r\n");
    unpacks.push_back(timed_run(programs_dir() / "pkunzip", {"C:\\KARVO\\saves", "@C:\\KARVO\\FOREXT"}, o) +
                      timed_run(programs_dir() / "pkunzip", {"C:\\KARVO\\world", d.world + ".ZZT"}, o));
  }
  d.restore();
  launch_ms["launch"] = median(runs) * 1000;
  launch_ms["pkunzip"] = median(unpacks) * 1000;
  state.counters["launch_ms"] = launch_ms["launch"];
  state.counters["pkunzip_ms"] = launch_ms["pkunzip"];
}

BENCHMARK(pack)->UseManualTime()->Iterations(repetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(extract)->UseManualTime()->Iterations(repetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(unpack_one)->Arg(1)->Arg(500)->Arg(4000)->UseManualTime()->Iterations(short_repetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(add_one)->Arg(1)->Arg(500)->Arg(4000)->UseManualTime()->Iterations(repetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(launch)->UseManualTime()->Iterations(launch_repetitions)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("medians of %d runs of each program after a warm-up, the same %d files every run\n", repetitions,
              file_count);
  if (seconds.count("pkzip") && seconds.count("zip"))
    std::printf("packing: pkzip -m -ex / zip -9 -m: time %.2f, archive size %.3f\n", ratio(seconds["pkzip"], seconds["zip"]),
                ratio(sizes["pkzip"], sizes["zip"]));
  if (seconds.count("pkzip") && seconds.count("zip+sync") && seconds.count("zip"))
    std::printf("packing: pkzip -m -ex / zip -9 -m with the same flush to disk: time %.2f (the flush costs zip %.1f ms)\n",
                ratio(seconds["pkzip"], seconds["zip+sync"]), (seconds["zip+sync"] - seconds["zip"]) * 1000);
  if (seconds.count("pkunzip") && seconds.count("unzip"))
    std::printf("extracting: pkunzip / unzip -o: time %.2f\n", ratio(seconds["pkunzip"], seconds["unzip"]));
  if (!unpack_one_ms.empty() || !add_one_ms.empty()) {
    std::printf("\na collection: medians in ms of paired runs (%d for pkunzip, %d for pkzip), growth from 1 to 500 to 4,000 members\n",
                short_repetitions, repetitions);
    std::printf("%8s | %10s %10s %6s | %10s %10s %6s\n", "members", "pkunzip 1", "unzip -o", "ratio", "pkzip -m",
                "zip+sync", "ratio");
    std::set<int> counts;
    for (const auto& [n, p] : unpack_one_ms) counts.insert(n);
    for (const auto& [n, p] : add_one_ms) counts.insert(n);
    for (int n : counts) {
      const Paired u = unpack_one_ms.count(n) ? unpack_one_ms[n] : Paired{};
      const Paired a = add_one_ms.count(n) ? add_one_ms[n] : Paired{};
      std::printf("%8d | %10.2f %10.2f %6.2f | %10.2f %10.2f %6.2f\n", n, u.ours, u.theirs, ratio(u.ours, u.theirs),
                  a.ours, a.theirs, ratio(a.ours, a.theirs));
    }
  }
  if (launch_ms.count("launch"))
    std::printf("\na launch, ENTER to the game's first key wait (a world with two saved games, %d worlds): "
                "median %.2f ms of %d; the two PKUNZIP runs in it, timed alone: %.2f ms\n",
                LaunchDrive::world_count, launch_ms["launch"], launch_repetitions, launch_ms["pkunzip"]);
  return 0;
}
