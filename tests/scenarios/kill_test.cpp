// A kill (SIGKILL, as a power cut would leave things) at any instant of the
// setup program, the two removers and the saved-game fixer loses nothing
// and leaves no file half written: the kill comes at each write and other
// system call where a file changes, and before and after each outside
// command; then what the kill left is checked, and what the next run makes
// of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "platform/host_file.h"
#include "tests/scenarios/kill_points.h"
#include "tests/scenarios/scenario_drive.h"

namespace scenarios {
namespace {

// A saved game whose header names the world VERYLONGNAME12, with game data
// behind the field.
std::string saved_game_named(const std::string& name, const std::string& tail) {
  std::string bytes(29, '\x11');
  bytes += static_cast<char>(name.size());
  bytes += name + tail;
  bytes += std::string(200, '\x22');
  return bytes;
}

TEST(Kill, FixerKilledAtAnyCallLeavesTheOldNameOrTheNew) {
  if (const auto why = why_calls_cannot_be_killed(); !why.empty()) GTEST_SKIP() << why;
  test_support::TempDir drive;
  const auto file = drive / "CR.SAV";
  const std::string before = saved_game_named("VERYLONGNAME12", "");
  // TOWN over the first four characters; the old tail stays behind it.
  const std::string after = saved_game_named("TOWN", "LONGNAME12");
  test_support::RunOptions options;
  options.working_directory = drive.path();
  options.environment = {{"KARVO_DRIVE_C", drive.path().string()}, {"KARVO_CONSOLE", "headless"}};
  options.input = "C:\\CR.SAV\rTOWN\r";
  kill_at_every_call(
      {"pwrite64", "fsync"},
      [&](const std::string& call, int nth) {
        test_support::write_file(file, before);
        return run_killed_at_call(call, nth, test_support::bin_dir() / "tormeld", {}, options);
      },
      [&](bool finished) {
        const std::string now = test_support::read_file(file);
        if (finished) {
          EXPECT_EQ(now, after);
        } else {
          EXPECT_TRUE(now == before || now == after) << "the name field holds a mix: length " << int(now[29])
                                                     << ", " << now.substr(30, 14);
        }
      });
}


// The first start indexes ADVENT and BRAVE and is killed as it renames
// BRAVE.SAV to its id, ADVENT.SAV already renamed to SG0001.SAV: both
// records are on disk by then, so the next start packs SG0001 and gives
// BRAVE its id, and both saved games keep their savegame names.
TEST(Kill, IndexingKilledAtARenameKeepsEverySavegameName) {
  if (const auto why = why_calls_cannot_be_killed(); !why.empty()) GTEST_SKIP() << why;
  Drive drive;
  test_support::write_file(drive.zzt() / "BRAVE.SAV", drive.original_advent());
  test_support::RunOptions options;
  options.working_directory = drive.menu();
  options.environment = {{"KARVO_DRIVE_C", drive.root().string()},
                         {"KARVO_CONSOLE", "headless"},
                         {"KARVO_COMMAND_TAIL", " \xff"}};
  options.unset = {"COMSPEC"};
  options.input = "  ";  // "New ZZT games found!" and "New saved games found!"
  auto cut = run_killed_at_call("renameat2", 2, find_entry(drive.menu(), "KARVOEXE.EXE"), {}, options);
  ASSERT_EQ(cut.exit_status, 128 + 9) << cut.output << cut.errors;
  ASSERT_FALSE(find_entry(drive.zzt(), "SG0001.SAV").empty());
  ASSERT_FALSE(find_entry(drive.zzt(), "BRAVE.SAV").empty());

  auto next = drive.run_karvo("                Q");
  EXPECT_EQ(next.exit_status, 0) << next.output << next.errors;
  EXPECT_EQ(read_entry(drive.menu(), "SAVES"),
            "WELCOME\r\nSG0000\r\nSAVED\r\nFOREST\r\nSG0001\r\nADVENT\r\nFOREST\r\nSG0002\r\nBRAVE\r\n");
  EXPECT_EQ(read_entry(drive.menu(), "LASTSG"), " 3 \r\n");
  auto members = archive_members(find_entry(drive.menu(), "SAVES.ZIP"), NameCase::upper);
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"SG0000.SAV", "SG0001.SAV", "SG0002.SAV"}));
  EXPECT_EQ(archive_member(find_entry(drive.menu(), "SAVES.ZIP"), "SG0002.SAV"), drive.original_advent());
  EXPECT_TRUE(find_entry(drive.zzt(), "SG0001.SAV").empty());
  EXPECT_TRUE(find_entry(drive.zzt(), "BRAVE.SAV").empty());
}

// Setup run again over a working installation (with another sort
// directory) and killed at any write, sync or rename, or before or after
// its renaming command: karvo.cfg is the old file or the new one, karvo.bat
// is whole, and the menu starts.
TEST(Kill, SetupKilledAtAnyInstantLeavesBothFilesWhole) {
  Drive drive;
  const std::string old_config = read_entry(drive.menu(), "KARVO.CFG");
  const std::string start_batch = read_entry(drive.menu(), "KARVO.BAT");
  const std::string new_config = "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nNONE\r\n";
  test_support::TempDir log;
  write_counting_shell(drive.root(), log.path());
  auto karvoset = [&](const std::map<std::string, std::string>& environment) {
    test_support::write_file(find_entry(drive.menu(), "KARVO.CFG"), old_config);
    test_support::RunOptions options;
    options.working_directory = drive.menu();
    options.environment = {{"KARVO_DRIVE_C", drive.root().string()}, {"KARVO_CONSOLE", "headless"}};
    for (const auto& [name, value] : environment) options.environment[name] = value;
    options.unset = {"COMSPEC"};
    options.input = "C:\\KARVO\rC:\\ZZT\rC:\\PKWARE\rNONE\r";
    return options;
  };
  auto check = [&](bool finished) {
    const std::string config = read_entry(drive.menu(), "KARVO.CFG");
    if (finished) {
      EXPECT_EQ(config, new_config);
    } else {
      EXPECT_TRUE(config == old_config || config == new_config) << "karvo.cfg holds: " << config;
    }
    EXPECT_EQ(read_entry(drive.menu(), "KARVO.BAT"), start_batch);
  };

  if (const auto why = why_calls_cannot_be_killed(); !why.empty()) {
    std::cout << "[ SKIPPED ] kills at system calls: " << why << "\n";
  } else {
    kill_at_every_call(
        {"pwrite64", "fsync", "rename"},
        [&](const std::string& call, int nth) {
          return run_killed_at_call(call, nth, find_entry(drive.menu(), "KARVOSET.EXE"), {}, karvoset({}));
        },
        check);
  }
  for (const std::string when : {"before", "after"}) {
    SCOPED_TRACE("killed " + when + " the renaming");
    auto cut = test_support::run(find_entry(drive.menu(), "KARVOSET.EXE"), {}, karvoset(kill_at_command(1, when)));
    fs::remove(log / "count");
    EXPECT_EQ(cut.exit_status, 128 + 9) << cut.output << cut.errors;
    check(false);
  }
  auto menu = drive.run_karvo("                Q");
  EXPECT_EQ(menu.exit_status, 0) << menu.output << menu.errors;
}


// A program killed while it replaces a file of the menu directory leaves
// the new file (.karvo-PID-N.new) there. The next program of the suite that
// starts removes it, whatever it goes on to do: here the menu, started and
// left, which itself replaces nothing there.
TEST(Kill, AKilledReplacementsNewFileGoesAtTheNextStart) {
  if (const auto why = why_calls_cannot_be_killed(); !why.empty()) GTEST_SKIP() << why;
  Drive drive;
  auto first = drive.run_karvo("                Q");
  ASSERT_EQ(first.exit_status, 0) << first.output << first.errors;
  auto new_files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drive.menu()))
      if (platform::is_replacement_file(entry.path().filename().string())) names.push_back(entry.path().filename());
    return names;
  };
  test_support::RunOptions options;
  options.working_directory = drive.menu();
  options.environment = {{"KARVO_DRIVE_C", drive.root().string()}, {"KARVO_CONSOLE", "headless"}};
  options.unset = {"COMSPEC"};
  options.input = "C:\\KARVO\rC:\\ZZT\rC:\\PKWARE\rNONE\r";
  // The setup program, killed as it puts its new karvo.cfg on disk.
  auto cut = run_killed_at_call("fsync", 1, find_entry(drive.menu(), "KARVOSET.EXE"), {}, options);
  ASSERT_EQ(cut.exit_status, 128 + 9) << cut.output << cut.errors;
  ASSERT_EQ(new_files().size(), 1u) << "the kill left no new file behind";

  auto menu = drive.run_karvo("                Q");
  EXPECT_EQ(menu.exit_status, 0) << menu.output << menu.errors;
  EXPECT_EQ(new_files(), std::vector<std::string>{});
}

// One removal to kill: a drive after its first start (every world and saved
// game indexed and packed), copied afresh for every trial, and the program
// with its answers.
class Removal {
 public:
  Removal(std::string program, std::string keys) : program_(std::move(program)), keys_(std::move(keys)) {
    auto first = template_.run_karvo("                Q");
    EXPECT_EQ(first.exit_status, 0) << first.output << first.errors;
  }
  const fs::path& root() const { return drive_->path(); }
  fs::path menu() const { return root() / "KARVO"; }
  const Drive& first_started() const { return template_; }

  // A fresh copy of the drive, with the counting shell logging to `log()`.
  void fresh_drive() {
    drive_.emplace();
    fs::copy(template_.root(), root(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    log_.emplace();
    write_counting_shell(root(), log_->path());
    temporary_.emplace();
  }
  test_support::RunOptions options(const std::string& keys,
                                   const std::map<std::string, std::string>& environment = {}) const {
    test_support::RunOptions options;
    options.working_directory = menu();
    // A folder of temporary files of this run's own, so that what the run
    // leaves there shows.
    options.environment = {{"KARVO_DRIVE_C", root().string()},
                           {"KARVO_CONSOLE", "headless"},
                           {"TMPDIR", temporary_->path().string()}};
    for (const auto& [name, value] : environment) options.environment[name] = value;
    options.unset = {"COMSPEC"};
    if (environment.count("COMSPEC")) options.unset.clear();
    options.input = keys;
    return options;
  }
  fs::path program() const { return find_entry(menu(), program_); }
  const std::string& keys() const { return keys_; }
  test_support::RunResult run(const std::map<std::string, std::string>& environment = {}) const {
    return test_support::run(program(), {}, options(keys_, environment));
  }
  test_support::RunResult run_karvo(const std::string& keys) const {
    return test_support::run(root() / "COMMAND.COM", {"/C", "karvo"}, options(keys));
  }
  // The commands an uncut run gives the shell.
  std::vector<std::string> commands() {
    fresh_drive();
    auto uncut = run(kill_at_command(0, "never"));
    EXPECT_EQ(uncut.exit_status, 0) << uncut.output << uncut.errors;
    return logged_commands(log_->path());
  }
  // Nothing left in the temporary folder (what a parent hands its child
  // leaves nothing there, whoever is killed).
  void expect_no_temporary_files_outside() const {
    for (const auto& entry : fs::directory_iterator(temporary_->path()))
      ADD_FAILURE() << "left in the temporary folder: " << entry.path().filename();
  }
  // Nor, after the next runs, a file of a killed replacement or unpacking
  // in the menu directory or the ZZT directory.
  void expect_no_temporary_files() const {
    expect_no_temporary_files_outside();
    for (const auto& folder : {menu(), root() / "ZZT"}) {
      for (const auto& name : entries(folder)) {
        if (name.ends_with(".KARVO-UNDO")) continue;  // an archive's undo record, which stays once made
        EXPECT_NE(name[0], '.') << "left in " << folder << ": " << name;
      }
    }
  }

 private:
  std::string program_;
  std::string keys_;
  Drive template_;
  std::optional<test_support::TempDir> drive_;
  std::optional<test_support::TempDir> log_;
  std::optional<test_support::TempDir> temporary_;
};

// Kills `removal` before and after each of its outside commands (each
// twice: `after_kill` is told once that the player plays before the rerun),
// inside each command and at each of its own writes; after each kill, `after_kill` runs what
// comes next (what the player does, the reruns) and checks.
void kill_everywhere(Removal& removal, const std::function<void(bool played)>& after_kill) {
  const auto commands = removal.commands();
  ASSERT_GE(commands.size(), 3u);
  for (std::size_t at = 1; at <= commands.size(); ++at) {
    for (const std::string when : {"before", "after"}) {
      for (const bool played : {false, true}) {
        SCOPED_TRACE("killed " + when + " command " + std::to_string(at) + ":" + commands[at - 1] +
                     (played ? ", then played" : ""));
        removal.fresh_drive();
        auto cut = removal.run(kill_at_command(at, when));
        ASSERT_EQ(cut.exit_status, 128 + 9) << cut.output << cut.errors;
        after_kill(played);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
  if (const auto why = why_calls_cannot_be_killed(); !why.empty()) {
    std::cout << "[ SKIPPED ] kills at system calls: " << why << "\n";
    return;
  }
  // Inside each command, as it writes or puts a new file in place (the
  // archiver's new archive or unpacked member, the shell's copy).
  for (std::size_t at = 1; at <= commands.size(); ++at) {
    for (const std::string call : {"write", "rename"}) {
      SCOPED_TRACE("killed at the first " + call + " inside command " + std::to_string(at) + ":" + commands[at - 1]);
      removal.fresh_drive();
      auto cut = removal.run(kill_inside_command(at, call));
      if (cut.exit_status != 128 + 9) continue;  // the command makes no such call
      after_kill(false);
      if (::testing::Test::HasFailure()) return;
    }
  }
  kill_at_every_call(
      {"write"},
      [&](const std::string& call, int nth) {
        removal.fresh_drive();
        return run_killed_at_call(call, nth, removal.program(), {}, removal.options(removal.keys()));
      },
      [&](bool finished) {
        if (!finished) after_kill(false);
      });
}


// Runs the removal again; it must finish by itself, taking the file that a
// killed run left in the menu directory for its own. It may stop only when
// that file holds other bytes than the archive's member of its name (the
// player played in between and the archive got the newer bytes): the
// player then moves the file into `aside` and runs the removal once more.
// With `unlisted` (the killed run had finished with the list) there is
// nothing left to remove: the rerun says so with status 1.
void rerun_to_the_end(const Removal& removal, const std::string& archive_name, const std::string& file,
                      const fs::path& aside, bool unlisted = false) {
  const auto here = find_entry(removal.menu(), file);
  const auto archive = find_entry(removal.menu(), archive_name);
  const auto members = archive_members(archive, NameCase::upper);
  const bool other_bytes = !here.empty() && std::count(members.begin(), members.end(), file) == 1 &&
                           test_support::read_file(here) != archive_member(archive, file);
  auto rerun = removal.run();
  if (unlisted) {
    EXPECT_EQ(rerun.exit_status, 1) << "a world not in the list was removed: " << rerun.output;
    return;
  }
  if (other_bytes) {
    EXPECT_EQ(rerun.exit_status, 1) << "a file of other bytes was taken for the archive's: " << rerun.output;
    fs::create_directories(aside);
    fs::rename(here, aside / file);
    rerun = removal.run();
  }
  EXPECT_EQ(rerun.exit_status, 0) << "the rerun did not finish by itself: " << rerun.output << rerun.errors;
}

// The records of the saves index: world, id, savegame name.
std::vector<std::vector<std::string>> saves_records(const fs::path& menu) {
  const auto lines = crlf_lines(read_entry(menu, "SAVES"));
  std::vector<std::vector<std::string>> records;
  for (std::size_t i = 0; i + 2 < lines.size(); i += 3) records.push_back({lines[i], lines[i + 1], lines[i + 2]});
  return records;
}

// The saved game ADVENT of FOREST taken out, killed anywhere. After the kill
// the player plays FOREST and saves over ADVENT (so the clean-up packs the
// newer bytes under the same id), then QUINTEL is run again for that id,
// answered first "n", then YES: it finishes by itself, unless the killed
// run's file holds older bytes than the archive, which the player moves
// aside. The newer saved game must come out whole, the index and the
// archive must agree, and the other saved game is untouched.
TEST(Kill, SavedGameRemoverKilledAnywhereLosesNoNewerSavedGame) {
  // The id of ADVENT, from the index the first start wrote.
  std::string advent_id;
  Removal probe("QUINTEL.EXE", "");
  for (const auto& record : saves_records(probe.first_started().menu())) {
    if (record[2] == "ADVENT") advent_id = record[1];
  }
  ASSERT_EQ(advent_id.size(), 6u);
  const std::string number = std::to_string(std::stoi(advent_id.substr(2)));
  const std::string member = advent_id + ".SAV";
  Removal removal("QUINTEL.EXE", number + "\rYES\rk");
  const auto records_before = saves_records(removal.first_started().menu());
  const std::string advent_before = removal.first_started().original_advent();

  auto again = [&](bool played) {
    removal.expect_no_temporary_files_outside();
    std::string newest = advent_before;
    // Once the killed run has taken ADVENT out of the index, a game saved
    // under that name is a new saved game: only a play before that counts.
    const auto records = saves_records(removal.menu());
    if (played && std::any_of(records.begin(), records.end(), [](const auto& r) { return r[2] == "ADVENT"; })) {
      auto play = removal.run_karvo("22\rSADVENT\rQ                Q");
      ASSERT_EQ(play.exit_status, 0) << play.output << play.errors;
      newest = archive_member(find_entry(removal.menu(), "SAVES.ZIP"), member);
      ASSERT_NE(newest, advent_before) << "the game did not save over ADVENT";
    }
    auto terminated = test_support::run(removal.program(), {}, removal.options(number + "\rn\r"));
    EXPECT_EQ(terminated.exit_status, 0) << terminated.output << terminated.errors;
    const auto aside = removal.root() / "ASIDE";
    rerun_to_the_end(removal, "SAVES.ZIP", member, aside);
    removal.expect_no_temporary_files();
    // ADVENT is out of the archive and the index; its newest bytes are in
    const auto members = archive_members(find_entry(removal.menu(), "SAVES.ZIP"), NameCase::upper);
    EXPECT_EQ(std::count(members.begin(), members.end(), member), 0) << member << " is still in the archive";
    std::vector<std::vector<std::string>> others;
    for (const auto& record : records_before) {
      if (record[2] != "ADVENT") others.push_back(record);
    }
    EXPECT_EQ(saves_records(removal.menu()), others);
    // the menu directory, under its savegame name or its id, or aside.
    const std::string as_name = read_entry(removal.menu(), "ADVENT.SAV");
    const std::string as_id = read_entry(removal.menu(), member);
    const std::string moved = read_entry(aside, member);
    EXPECT_TRUE(as_name == newest || as_id == newest || moved == newest) << "the newest ADVENT is lost";
    // The other saved game keeps its member.
    for (const auto& record : others) {
      EXPECT_EQ(archive_member(find_entry(removal.menu(), "SAVES.ZIP"), record[1] + ".SAV"),
                archive_member(find_entry(removal.first_started().menu(), "SAVES.ZIP"), record[1] + ".SAV"));
    }
  };
  kill_everywhere(removal, again);
}


// The world CASTLE taken out, killed anywhere. After the kill the player
// plays CASTLE and the game changes the world (so the clean-up packs the
// newer bytes), then BRANDOVE is run again, to the end as above. The newer world must come out whole, list and archive agree,
// and the other worlds are untouched.
TEST(Kill, WorldRemoverKilledAnywhereLosesNoNewerWorld) {
  Removal removal("BRANDOVE.EXE", "CASTLE\rk");
  const Drive& first_started = removal.first_started();
  // A game that changes the world it played.
  const auto game = first_started.zzt() / "ZZT.EXE";
  std::ofstream(game, std::ios::trunc) << "#!/bin/bash\n'" << (test_support::bin_dir() / "zzt").string()
                                       << "' \"$@\"\n"
                                          "status=$?\n"
                                          "world=$(head -n 1 ZZT.CFG | tr -d '\\r')\n"
                                          "[ -f \"$world.ZZT\" ] && printf ' changed' >> \"$world.ZZT\"\n"
                                          "exit $status\n";
  ::chmod(game.c_str(), 0755);
  const auto archive_before = find_entry(first_started.menu(), "WORLD.ZIP");
  const std::string castle_before = archive_member(archive_before, "CASTLE.ZZT");
  ASSERT_FALSE(castle_before.empty());

  kill_everywhere(removal, [&](bool played) {
    removal.expect_no_temporary_files_outside();
    std::string newest = castle_before;
    const auto listed = crlf_lines(read_entry(removal.menu(), "WORLDS"));
    if (played && std::count(listed.begin(), listed.end(), "CASTLE") == 1) {
      // CASTLE is the first world of the list.
      auto play = removal.run_karvo("\rQ                Q");
      ASSERT_EQ(play.exit_status, 0) << play.output << play.errors;
      // A killed run that deleted the archive's copy left the game no world
      // to load: the file in the menu directory is then the only one.
      const auto archive = find_entry(removal.menu(), "WORLD.ZIP");
      const auto members = archive_members(archive, NameCase::upper);
      if (std::count(members.begin(), members.end(), "CASTLE.ZZT") == 1) {
        newest = archive_member(archive, "CASTLE.ZZT");
        ASSERT_EQ(newest, castle_before + " changed") << "the game did not change CASTLE";
      }
    }
    const auto aside = removal.root() / "ASIDE";
    rerun_to_the_end(removal, "WORLD.ZIP", "CASTLE.ZZT", aside,
                     std::count(listed.begin(), listed.end(), "CASTLE") == 0);
    removal.expect_no_temporary_files();

    EXPECT_EQ(crlf_lines(read_entry(removal.menu(), "WORLDS")), (std::vector<std::string>{"CAVES", "FOREST", "WELCOME"}));
    const auto archive = find_entry(removal.menu(), "WORLD.ZIP");
    auto members = archive_members(archive, NameCase::upper);
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::string>{"CAVES.ZZT", "FOREST.ZZT", "WELCOME.ZZT"}));
    for (const std::string world : {"CAVES.ZZT", "FOREST.ZZT", "WELCOME.ZZT"})
      EXPECT_EQ(archive_member(archive, world), archive_member(archive_before, world)) << world;
    EXPECT_TRUE(read_entry(removal.menu(), "CASTLE.ZZT") == newest || read_entry(aside, "CASTLE.ZZT") == newest)
        << "the newest CASTLE is lost";
  });
}

}  // namespace
}  // namespace scenarios

namespace scenarios {
namespace {

// One launch of FOREST, and the clean-up after its game, on a drive after
// its first start that holds files of the player's in the launch's way:
// his own FOREST.ZZT (start-up warns of it and leaves it), his NOTES.HMB,
// and the excluded world's saved game. With `launched_before`, FOREST was
// launched and cleaned up once already, so that the launch record of that
// launch is there. A fresh copy for every trial.
class LaunchTrial {
 public:
  explicit LaunchTrial(bool launched_before = false) {
    auto first = template_.run_karvo("                Q");
    EXPECT_EQ(first.exit_status, 0) << first.output << first.errors;
    test_support::write_file(template_.zzt() / "FOREST.ZZT", own_forest);
    test_support::write_file(template_.zzt() / "NOTES.HMB", notes);
    if (launched_before) {
      auto launch = test_support::run(find_entry(template_.menu(), "KARVOEXE.EXE"), {},
                                      options_on(template_.root(), launch_keys, true));
      EXPECT_EQ(launch.exit_status, 0) << launch.output << launch.errors;
      auto back = template_.run_karvo("                Q");
      EXPECT_EQ(back.exit_status, 0) << back.output << back.errors;
      EXPECT_FALSE(find_entry(template_.menu(), "FOREXT").empty());
    }
    for (const auto& name : entries(template_.zzt())) {
      if (name != "ZZT.CFG") players_files[name] = read_entry(template_.zzt(), name);
    }
    saves_before = read_entry(template_.menu(), "SAVES");
    for (const std::string world : {"CASTLE.ZZT", "CAVES.ZZT", "FOREST.ZZT", "WELCOME.ZZT"})
      planted.push_back({world, archive_member(find_entry(template_.menu(), "WORLD.ZIP"), world)});
    // ADVENT is SG0001 (the first start numbers it first).
    planted.push_back({"ADVENT", template_.original_advent()});
    planted.push_back({"the player's FOREST.ZZT", own_forest});
    planted.push_back({"NOTES.HMB", notes});
    planted.push_back({"MINE1.SAV", read_entry(template_.zzt(), "MINE1.SAV")});
  }

  // The programs are linked, not copied (no run writes them): a trial then
  // costs little more than its runs.
  void fresh_drive() {
    drive_.emplace();
    for (const auto& entry : fs::recursive_directory_iterator(template_.root())) {
      const auto to = root() / fs::relative(entry.path(), template_.root());
      const std::string extension = entry.path().extension().string();
      if (entry.is_directory()) {
        fs::create_directories(to);
      } else if (entry.is_regular_file() && (extension == ".EXE" || extension == ".COM")) {
        fs::create_hard_link(entry.path(), to);
      } else {
        fs::copy(entry.path(), to, fs::copy_options::copy_symlinks);
      }
    }
  }
  fs::path root() const { return drive_->path(); }
  fs::path menu() const { return root() / "KARVO"; }
  fs::path zzt() const { return root() / "ZZT"; }
  fs::path karvoexe() const { return find_entry(menu(), "KARVOEXE.EXE"); }
  // For karvoexe, started with the tail karvo.bat gives it; without
  // `as_karvo_bat_starts_it`, for the shell.
  test_support::RunOptions options(const std::string& keys, bool as_karvo_bat_starts_it = true) const {
    return options_on(root(), keys, as_karvo_bat_starts_it);
  }
  static test_support::RunOptions options_on(const fs::path& drive_root, const std::string& keys,
                                             bool as_karvo_bat_starts_it) {
    test_support::RunOptions options;
    options.working_directory = drive_root / "KARVO";
    options.environment = {{"KARVO_DRIVE_C", drive_root.string()}, {"KARVO_CONSOLE", "headless"}};
    if (as_karvo_bat_starts_it) options.environment["KARVO_COMMAND_TAIL"] = " \xff";
    options.unset = {"COMSPEC"};
    options.input = keys;
    return options;
  }
  // The duplicate warning, then FOREST (third in the menu) and ENTER.
  static constexpr const char* launch_keys = " 22\r";
  void launch() const {
    auto run = test_support::run(karvoexe(), {}, options(launch_keys));
    ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  }
  // What the game does: ADVENT deleted, a new game saved as "SG0001"
  // (ADVENT's id), the world changed.
  void play() {
    fs::remove(find_entry(zzt(), "ADVENT.SAV"));
    test_support::write_file(zzt() / "SG0001.SAV", new_game);
    test_support::write_file(zzt() / "FOREST.ZZT", read_entry(zzt(), "FOREST.ZZT") + " changed");
    played_forest = read_entry(zzt(), "FOREST.ZZT");
  }
  // The player starts Karvo again (twice, if a start stopped short).
  void start_again() const {
    for (int start = 0; start < 2; ++start) {
      auto again = test_support::run(root() / "COMMAND.COM", {"/C", "karvo"}, options("                Q", false));
      EXPECT_EQ(again.exit_status, 0) << again.output << again.errors;
      if (find_entry(menu(), "CLEANUP").empty()) break;
    }
  }

  // Two starts, as a player starts Karvo again after the power came back:
  // each reaches the menu (Q there writes the farewell form of cont.bat).
  void start_twice() const {
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start + 1));
      auto again = test_support::run(root() / "COMMAND.COM", {"/C", "karvo"}, options("                Q", false));
      EXPECT_EQ(again.exit_status, 0) << again.output << again.errors;
      EXPECT_EQ(read_entry(menu(), "CONT.BAT"), "cls\r\n@echo Thank you for using KARVO!\r\n")
          << "the menu was not reached:" << again.output << again.errors << describe();
    }
  }

  // The ZZT directory holds exactly the player's files, byte for byte (and
  // the launch's zzt.cfg): what an unpacking killed midway left there (its
  // new file, not yet in place) is gone after the starts.
  void expect_only_the_players_files() const {
    for (const auto& name : entries(zzt())) {
      if (name == "ZZT.CFG") continue;
      const auto players = players_files.find(name);
      if (players == players_files.end()) {
        ADD_FAILURE() << "not the player's: " << name << describe();
      } else {
        EXPECT_EQ(read_entry(zzt(), name), players->second) << name << describe();
      }
    }
    for (const auto& [name, bytes] : players_files) EXPECT_FALSE(find_entry(zzt(), name).empty()) << name << " is gone";
  }

  // What the drive holds, programs aside: two trials that leave the same
  // state lead the starts after them the same way.
  std::string state() const {
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || extension == ".EXE" || extension == ".COM") continue;
      if (entry.path().filename() == "INUSE") continue;  // the drive lock: no state
      const std::string bytes = test_support::read_file(entry.path());
      text += fs::relative(entry.path(), root()).string() + "\n" + std::to_string(bytes.size()) + "\n" + bytes;
    }
    return text;
  }

  std::string describe() const {
    std::string text = "\nworld.zip:";
    for (const auto& m : archive_members(find_entry(menu(), "WORLD.ZIP"), NameCase::upper)) text += " " + m;
    text += "\nsaves.zip:";
    for (const auto& m : archive_members(find_entry(menu(), "SAVES.ZIP"), NameCase::upper)) text += " " + m;
    text += "\nZZT directory:";
    for (const auto& e : entries(zzt())) text += " " + e;
    return text + "\nsaves:\n" + read_entry(menu(), "SAVES") + "setaside:\n" + read_entry(menu(), "SETASIDE");
  }

  void expect_nothing_lost(bool played) const {
    EXPECT_TRUE(find_entry(menu(), "CLEANUP").empty()) << "a launch marker is left";
    std::vector<std::string> found;
    for (const char* zip : {"WORLD.ZIP", "SAVES.ZIP"}) {
      const auto archive = find_entry(menu(), zip);
      for (const auto& member : archive_members(archive, NameCase::upper)) found.push_back(archive_member(archive, member));
    }
    for (const auto& name : entries(zzt())) found.push_back(read_entry(zzt(), name));
    auto expected = planted;
    if (played) {
      // The world goes back as the game left it.
      expected.erase(std::remove_if(expected.begin(), expected.end(), [](const auto& p) { return p.first == "FOREST.ZZT"; }),
                     expected.end());
      expected.push_back({"the game saved as SG0001", new_game});
      expected.push_back({"FOREST as the game left it", played_forest});
    }
    for (const auto& [what, bytes] : expected)
      EXPECT_TRUE(std::find(found.begin(), found.end(), bytes) != found.end()) << what << " is lost" << describe();
    // Every file set aside has its name back, and NOTES.HMB is still the
    // player's.
    EXPECT_EQ(read_entry(zzt(), "NOTES.HMB"), notes);
    for (const auto& name : entries(zzt())) {
      const bool aside = name.size() > 4 && name.compare(name.size() - 4, 2, ".H") == 0;
      EXPECT_TRUE(!aside || name == "NOTES.HMB") << "still set aside: " << name;
    }
    EXPECT_EQ(read_entry(zzt(), "FOREST.ZZT"), own_forest);
    EXPECT_EQ(archive_member(find_entry(menu(), "SAVES.ZIP"), "SG0001.SAV"), template_.original_advent());
    // The records of before, and the new game once.
    const std::string saves = read_entry(menu(), "SAVES");
    EXPECT_EQ(saves.substr(0, saves_before.size()), saves_before);
    EXPECT_EQ(crlf_lines(saves).size(), crlf_lines(saves_before).size() + (played ? 3 : 0)) << saves;
  }

 private:
  Drive template_;
  std::optional<test_support::TempDir> drive_;
  const std::string own_forest = "The player's own FOREST.ZZT\r\n";
  const std::string notes = "Notes of the player\r\n";
  const std::string new_game = saved_game_named("FOREST", "Saved as SG0001");
  std::string saves_before;
  std::vector<std::pair<std::string, std::string>> planted;
  std::map<std::string, std::string> players_files;  // the ZZT directory before the launch
  std::string played_forest;
};

// A launch killed at any of the menu program's own calls that change a
// file (every open, write, sync, rename and delete it makes), and inside
// each outside command it runs, the drive's
// first launch and a later one (whose launch record of before is there);
// each followed by two starts, which reach the menu and leave every world
// and saved game whole and the ZZT directory holding the player's files
// alone. Then the clean-up killed at its renames, deletes and syncs after a
// game that deleted ADVENT and saved a new game under its id. The next
// starts give every file set aside its name back and lose nothing.
TEST(Kill, LaunchOrCleanUpKilledAtAnyCallLosesNothing) {
  if (const auto why = why_calls_cannot_be_killed(); !why.empty()) GTEST_SKIP() << why;
  for (const bool launched_before : {false, true}) {
    SCOPED_TRACE(launched_before ? "a later launch" : "the first launch");
    LaunchTrial trial(launched_before);
    trial.fresh_drive();
    const auto calls = calls_made(file_changing_calls(), trial.karvoexe(), {}, trial.options(LaunchTrial::launch_keys));
    // Kills at calls that change nothing leave the state of the kill before;
    // the starts after it are then the same, and run once.
    std::set<std::string> states_checked;
    kill_at_every_call(
        calls,
        [&](const std::string& call, int nth) {
          trial.fresh_drive();
          return run_killed_at_call(call, nth, trial.karvoexe(), {}, trial.options(LaunchTrial::launch_keys));
        },
        [&](bool) {
          if (!states_checked.insert(trial.state()).second) return;
          trial.start_twice();
          trial.expect_nothing_lost(false);
          trial.expect_only_the_players_files();
        });
    if (HasFailure()) return;
    // And inside each outside command of the launch (the listing, the
    // unpacking, the renames), as it writes or puts a file in place: the
    // whole window goes.
    test_support::TempDir log;
    auto through_counting_shell = [&](const std::map<std::string, std::string>& environment) {
      write_counting_shell(trial.root(), log.path());
      fs::remove(log / "count");
      auto options = trial.options(LaunchTrial::launch_keys);
      for (const auto& [name, value] : environment) options.environment[name] = value;
      options.unset.clear();
      return options;
    };
    trial.fresh_drive();
    auto uncut = test_support::run(trial.karvoexe(), {}, through_counting_shell(kill_at_command(0, "never")));
    ASSERT_EQ(uncut.exit_status, 0) << uncut.output << uncut.errors;
    const auto commands = logged_commands(log.path());
    ASSERT_GE(commands.size(), 3u);
    for (std::size_t at = 1; at <= commands.size(); ++at) {
      for (const std::string call : {"write", "rename", "renameat2", "linkat"}) {
        SCOPED_TRACE("killed at the first " + call + " inside command " + std::to_string(at) + ":" + commands[at - 1]);
        trial.fresh_drive();
        fs::remove(log / "commands");
        auto cut = test_support::run(trial.karvoexe(), {}, through_counting_shell(kill_inside_command(at, call)));
        if (cut.exit_status != 128 + 9) continue;  // the command makes no such call
        if (!states_checked.insert(trial.state()).second) continue;
        trial.start_twice();
        trial.expect_nothing_lost(false);
        trial.expect_only_the_players_files();
        if (HasFailure()) return;
      }
    }
  }
  LaunchTrial trial;
  kill_at_every_call(
      {"renameat2", "unlink", "rename", "fsync"},
      [&](const std::string& call, int nth) {
        trial.fresh_drive();
        trial.launch();
        trial.play();
        return run_killed_at_call(call, nth, trial.karvoexe(), {}, trial.options("                Q"));
      },
      [&](bool) {
        trial.start_again();
        trial.expect_nothing_lost(true);
      });
}

}  // namespace
}  // namespace scenarios
