// A power cut at any outside command of the play cycle loses and
// duplicates nothing. The menu program's outside commands go through a
// command shell of the test's own (COMSPEC) that counts them and, at the
// chosen one, kills the whole process group before or after running the
// real shell. The drive is then started again normally (and once more if
// that start itself left a launch marker), and the worlds, saved games,
// lists, archives and counter must all agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "tests/scenarios/kill_points.h"
#include "tests/scenarios/scenario_drive.h"

namespace scenarios {
namespace {

// Keys for a start after the cut: any "Push a key..." (new or duplicate
// files, a fatal error report) takes a blank, the menu ignores blanks, and Q
// quits.
constexpr const char* restart_keys = "                Q";

struct SavedGame {
  std::string world;
  std::string id;
  std::string name;
};

std::vector<SavedGame> saves_index(const Drive& drive) {
  const auto lines = crlf_lines(read_entry(drive.menu(), "SAVES"));
  EXPECT_EQ(lines.size() % 3, 0u) << "the saves index holds a broken record";
  std::vector<SavedGame> records;
  for (std::size_t i = 0; i + 2 < lines.size(); i += 3) records.push_back({lines[i], lines[i + 1], lines[i + 2]});
  return records;
}

long id_number(const std::string& id) {
  if (id.size() != 6 || id.rfind("SG", 0) != 0) return -1;
  return std::stol(id.substr(2));
}

std::string describe_state(const Drive& drive) {
  std::ostringstream out;
  out << "worlds:\n" << read_entry(drive.menu(), "WORLDS") << "saves:\n" << read_entry(drive.menu(), "SAVES")
      << "lastsg: " << read_entry(drive.menu(), "LASTSG") << "world.zip:";
  for (const auto& m : archive_members(find_entry(drive.menu(), "WORLD.ZIP"), NameCase::upper)) out << " " << m;
  out << "\nsaves.zip:";
  for (const auto& m : archive_members(find_entry(drive.menu(), "SAVES.ZIP"), NameCase::upper)) out << " " << m;
  out << "\nZZT directory:";
  for (const auto& e : entries(drive.zzt())) out << " " << e;
  out << "\nmenu directory:";
  for (const auto& e : entries(drive.menu())) out << " " << e;
  return out.str() + "\n";
}

// What must hold after the restarts. `game_saved` tells whether the game
// ran far enough to save NEWONE; `advent` is what ADVENT must hold (what
// the game saved over it, once it has).
void expect_nothing_lost_or_doubled(const Drive& drive, bool game_saved, const std::string& advent) {
  SCOPED_TRACE(describe_state(drive));
  EXPECT_TRUE(find_entry(drive.menu(), "CLEANUP").empty()) << "a launch marker is left";

  const auto zzt_files = entries(drive.zzt());
  const auto world_zip = find_entry(drive.menu(), "WORLD.ZIP");
  const auto saves_zip = find_entry(drive.menu(), "SAVES.ZIP");
  const auto world_members = archive_members(world_zip, NameCase::upper);
  const auto save_members = archive_members(saves_zip, NameCase::upper);
  std::set<std::string> accounted = {"ZZT.EXE", "ZZT.CFG", "MINE.ZZT"};

  // Every world once in the list, and once either in the archive or still
  // in the ZZT directory.
  const auto worlds = crlf_lines(read_entry(drive.menu(), "WORLDS"));
  const std::vector<std::string> expected_worlds = {"CASTLE", "CAVES", "FOREST", "WELCOME"};
  auto sorted_worlds = worlds;
  std::sort(sorted_worlds.begin(), sorted_worlds.end());
  EXPECT_EQ(sorted_worlds, expected_worlds);
  for (const auto& world : expected_worlds) {
    const std::string file = world + ".ZZT";
    const auto in_archive = std::count(world_members.begin(), world_members.end(), file);
    const auto in_directory = static_cast<long>(zzt_files.count(file));
    EXPECT_EQ(in_archive + in_directory, 1) << file << ": " << in_archive << " in the archive, " << in_directory
                                            << " in the ZZT directory";
    accounted.insert(file);
  }
  for (const auto& member : world_members) {
    EXPECT_NE(std::find(expected_worlds.begin(), expected_worlds.end(), member.substr(0, member.size() - 4)),
              expected_worlds.end())
        << "the world archive holds " << member;
  }

  // Every saved game has one record with an id of its own, and its file is
  // once either in the archive (under the id) or still in the ZZT directory.
  std::vector<std::pair<std::string, std::string>> expected_saves = {{"WELCOME", "SAVED"}, {"FOREST", "ADVENT"}};
  if (game_saved) expected_saves.push_back({"FOREST", "NEWONE"});
  const auto records = saves_index(drive);
  EXPECT_EQ(records.size(), expected_saves.size());
  long highest_id = -1;
  std::set<std::string> ids;
  for (const auto& [world, name] : expected_saves) {
    const auto count = std::count_if(records.begin(), records.end(),
                                     [&](const SavedGame& r) { return r.world == world && r.name == name; });
    EXPECT_EQ(count, 1) << name << " of " << world << " has " << count << " records";
  }
  for (const auto& record : records) {
    EXPECT_TRUE(ids.insert(record.id).second) << "the id " << record.id << " is given twice";
    highest_id = std::max(highest_id, id_number(record.id));
    const std::string id_file = record.id + ".SAV";
    const std::string name_file = record.name + ".SAV";
    const auto in_archive = std::count(save_members.begin(), save_members.end(), id_file);
    const auto in_directory = static_cast<long>(zzt_files.count(id_file) + zzt_files.count(name_file));
    EXPECT_EQ(in_archive + in_directory, 1) << record.name << " (" << record.id << "): " << in_archive
                                            << " in the archive, " << in_directory << " in the ZZT directory";
    accounted.insert(id_file);
    accounted.insert(name_file);
    if (record.name == "ADVENT" && in_archive == 1) {
      EXPECT_EQ(archive_member(saves_zip, id_file), advent) << "ADVENT does not hold its last saved state";
    }
  }
  for (const auto& member : save_members) {
    EXPECT_TRUE(ids.count(member.substr(0, member.size() - 4))) << "the saves archive holds " << member
                                                                << " without a record";
    highest_id = std::max(highest_id, id_number(member.substr(0, member.size() - 4)));
  }

  // The counter gives no id that is in use.
  const auto lastsg = crlf_lines(read_entry(drive.menu(), "LASTSG"));
  ASSERT_EQ(lastsg.size(), 1u);
  EXPECT_GT(std::stol(lastsg[0]), highest_id) << "lastsg" << lastsg[0] << "would give an id in use again";

  // The excluded world's saved game is there once, as .SAV or still .HMB.
  EXPECT_EQ(zzt_files.count("MINE1.SAV") + zzt_files.count("MINE1.HMB"), 1u);
  accounted.insert("MINE1.SAV");
  accounted.insert("MINE1.HMB");
  for (const auto& file : zzt_files) EXPECT_TRUE(accounted.count(file)) << "stray file in the ZZT directory: " << file;
}

// Runs the cycle with `environment` (the cut), then the restarts, then the
// checks.
void cut_and_restart(const Drive& drive, const std::map<std::string, std::string>& environment,
                     const std::string& advent_saved_over) {
  auto cut = drive.run_karvo(cycle_keys, environment);
  ASSERT_EQ(cut.exit_status, 128 + 9) << "the cut did not come: " << cut.output << cut.errors;
  // The log has a snapshot at every key wait; none before the first.
  const std::string screens =
      fs::exists(drive.screen_log()) ? test_support::read_file(drive.screen_log()) : std::string();
  const bool game_saved = screens.find("Saved NEWONE.SAV") != std::string::npos;
  const bool advent_saved = screens.find("Saved ADVENT.SAV") != std::string::npos;
  EXPECT_EQ(game_saved, advent_saved);

  for (int restart = 0; restart < 2; ++restart) {
    auto again = drive.run_karvo(restart_keys);
    EXPECT_EQ(again.exit_status, 0) << again.output << again.errors;
    if (find_entry(drive.menu(), "CLEANUP").empty()) break;
  }
  expect_nothing_lost_or_doubled(drive, game_saved, advent_saved ? advent_saved_over : drive.original_advent());
}

// What the game saves over ADVENT in the cycle (the same for every drive).
std::string advent_saved_over() {
  Drive drive;
  auto result = drive.run_karvo(cycle_keys);
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
  return archive_member(find_entry(drive.menu(), "SAVES.ZIP"), "SG0001.SAV");
}

TEST(Crash, KilledAtAnyOutsideCommandTheNextStartsLoseAndDoubleNothing) {
  // The uncut cycle: which outside commands it runs.
  std::vector<std::string> commands;
  {
    Drive drive;
    test_support::TempDir log;
    write_counting_shell(drive.root(), log.path());
    auto result = drive.run_karvo(cycle_keys, kill_at_command(0, "never"));
    ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
    commands = logged_commands(log.path());
    ASSERT_GT(commands.size(), 10u) << "the menu program's commands did not go through COMSPEC";
    expect_nothing_lost_or_doubled(drive, true, archive_member(find_entry(drive.menu(), "SAVES.ZIP"), "SG0001.SAV"));
  }
  const std::string saved_over = advent_saved_over();

  for (std::size_t at = 1; at <= commands.size(); ++at) {
    for (const std::string when : {"before", "after"}) {
      SCOPED_TRACE("killed " + when + " command " + std::to_string(at) + ":" + commands[at - 1]);
      Drive drive;
      test_support::TempDir log;
      write_counting_shell(drive.root(), log.path());
      cut_and_restart(drive, kill_at_command(at, when), saved_over);
      if (HasFailure()) return;  // the first broken kill point tells enough
    }
  }
}

// The power goes while the world is out, right after the game has saved:
// the next start packs back what the game left.
TEST(Crash, KilledWhileTheGameRunsTheNextStartPacksWhatItSaved) {
  const std::string saved_over = advent_saved_over();
  Drive drive;
  const auto game = drive.zzt() / "ZZT.EXE";
  std::ofstream(game, std::ios::trunc) << "#!/bin/bash\n'" << (test_support::bin_dir() / "zzt").string()
                                       << "' \"$@\"\n"
                                          "[ -n \"$KILL_IN_GAME\" ] && kill -KILL 0\n"
                                          "exit 0\n";
  ::chmod(game.c_str(), 0755);
  cut_and_restart(drive, {{"KILL_IN_GAME", "1"}}, saved_over);
}

// The state a start leaves when it stops after indexing a new saved game
// and giving it its id, but before packing it: the next start packs it
// under that id instead of indexing it once more as a saved game named
// SG0002.
TEST(Crash, ASavedGameIndexedButNotPackedIsPackedAtTheNextStart) {
  Drive drive;
  ASSERT_EQ(drive.run_karvo(restart_keys).exit_status, 0);
  const auto saves = read_entry(drive.menu(), "SAVES");
  test_support::write_file(find_entry(drive.menu(), "SAVES"), saves + "FOREST\r\nSG0002\r\nNEWONE\r\n");
  test_support::write_file(find_entry(drive.menu(), "LASTSG"), " 3 \r\n");
  // A saved game of FOREST, already under its id.
  const std::string newone = archive_member(find_entry(drive.menu(), "SAVES.ZIP"), "SG0001.SAV");
  test_support::write_file(drive.zzt() / "SG0002.SAV", newone);

  auto result = drive.run_karvo(restart_keys);
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_EQ(read_entry(drive.menu(), "SAVES"), saves + "FOREST\r\nSG0002\r\nNEWONE\r\n");
  EXPECT_EQ(read_entry(drive.menu(), "LASTSG"), " 3 \r\n");
  EXPECT_TRUE(find_entry(drive.zzt(), "SG0002.SAV").empty());
  EXPECT_EQ(archive_member(find_entry(drive.menu(), "SAVES.ZIP"), "SG0002.SAV"), newone);
  expect_nothing_lost_or_doubled(drive, true, drive.original_advent());
}

}  // namespace
}  // namespace scenarios
