// A kill (SIGKILL, as a power cut would leave things) at any instant of the
// setup program, the two removers and the saved-game fixer loses nothing
// and leaves no file half written: the kill comes at each write and other
// system call where a file changes, and before and after each outside
// command; then what the kill left is checked, and what the next run makes
// of it.
#include <gtest/gtest.h>

#include <iostream>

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
        {"write", "fsync", "rename"},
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

}  // namespace
}  // namespace scenarios
