// The whole play cycle on a freshly set-up drive, as a user goes through it:
// the first start finds and packs the new worlds and the saved game, a world
// with a saved game is launched, the game stand-in saves a new game and one
// over the old, karvo.bat starts the menu again, which packs everything back
// and indexes the new saved game, and Q says goodbye.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/scenarios/scenario_drive.h"
#include "tests/support/tmux.h"

namespace scenarios {
namespace {

using test_support::ScreenSnapshot;

// The menu's title bar.
const std::string help_line = "ENTER-Play,Q-Quit,T-Change title,Numpad 8,2:Move 9,3:Page change";

bool shows(const ScreenSnapshot& snapshot, const std::string& text) {
  return std::any_of(snapshot.text.begin(), snapshot.text.end(),
                     [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

std::string dump(const ScreenSnapshot& snapshot) {
  std::string out;
  for (const auto& row : snapshot.text) out += row + "\n";
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The world name field of a game file: length byte at offset 29, then the
// characters.
std::string header_name(const std::string& bytes) {
  if (bytes.size() < 30) return "<short file>";
  return bytes.substr(30, static_cast<unsigned char>(bytes[29]));
}

TEST(PlayCycle, FirstStartLaunchGameAndCleanUpKeepEveryWorldAndSavedGame) {
  Drive drive;
  auto result = drive.run_karvo(cycle_keys);
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;

  // The lists, byte for byte: the new worlds sorted into the world list,
  // ADVENT numbered at the first start and NEWONE at the second.
  EXPECT_EQ(read_entry(drive.menu(), "WORLDS"), "CASTLE\r\nCAVES\r\nFOREST\r\nWELCOME\r\n");
  EXPECT_EQ(read_entry(drive.menu(), "SAVES"),
            "WELCOME\r\nSG0000\r\nSAVED\r\n"
            "FOREST\r\nSG0001\r\nADVENT\r\n"
            "FOREST\r\nSG0002\r\nNEWONE\r\n");
  EXPECT_EQ(read_entry(drive.menu(), "LASTSG"), " 3 \r\n");
  EXPECT_EQ(read_entry(drive.menu(), "MODNAMES"), "Castle of Doom\r\nCASTLE\r\n");
  // The launch record of FOREST stays; the marker is gone.
  EXPECT_EQ(read_entry(drive.menu(), "FOREXT"), "SG0001.SAV\r\n");
  EXPECT_EQ(read_entry(drive.menu(), "REALNAME"), "ADVENT.SAV\r\n");
  EXPECT_TRUE(find_entry(drive.menu(), "CLEANUP").empty());

  // The archives as another unzip tool sees them.
  const auto world_zip = find_entry(drive.menu(), "WORLD.ZIP");
  const auto saves_zip = find_entry(drive.menu(), "SAVES.ZIP");
  EXPECT_EQ(sorted(archive_members(world_zip, NameCase::upper)),
            (std::vector<std::string>{"CASTLE.ZZT", "CAVES.ZZT", "FOREST.ZZT", "WELCOME.ZZT"}));
  EXPECT_EQ(sorted(archive_members(saves_zip, NameCase::upper)),
            (std::vector<std::string>{"SG0000.SAV", "SG0001.SAV", "SG0002.SAV"}));
  EXPECT_EQ(header_name(archive_member(world_zip, "CASTLE.ZZT")), "CASTLE");
  // ADVENT went back with what the game saved over it: the same bytes as
  // the new saved game of the same world, not the old one's.
  const std::string advent = archive_member(saves_zip, "SG0001.SAV");
  EXPECT_NE(advent, drive.original_advent());
  EXPECT_EQ(advent, archive_member(saves_zip, "SG0002.SAV"));
  EXPECT_EQ(header_name(advent), "FOREST");

  // Only the excluded world and its saved game stay out, under .SAV again.
  EXPECT_EQ(entries(drive.zzt()), (std::set<std::string>{"MINE.ZZT", "MINE1.SAV", "ZZT.CFG", "ZZT.EXE"}));
  EXPECT_EQ(read_entry(drive.zzt(), "ZZT.CFG"), "FOREST\r\n");

  // The farewell: cont.bat's form and what the shell printed of it.
  EXPECT_EQ(read_entry(drive.menu(), "CONT.BAT"), "cls\r\n@echo Thank you for using KARVO!\r\n");
  EXPECT_NE(result.output.find("Thank you for using KARVO!\r\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("not exited properly"), std::string::npos) << result.output;

  // Every screen program appended its screens to the one log, in turn.
  const auto snapshots = test_support::read_screen_log(drive.screen_log());
  const std::vector<std::string> road = {
      "Configuration file loading...",  // karvoexe, first start
      "New ZZT games found!",
      "New saved games found!",
      help_line,
      "Exit condition:Success.",        // the launch ends
      "World:       FOREST",            // the game stand-in
      "Saved NEWONE.SAV",
      "Saved ADVENT.SAV",
      "Replacing uncompressed files...",  // karvoexe again: the clean-up
      "New saved games found!",
      help_line,
      "Exit condition:Quitted",
  };
  std::size_t at = 0;
  for (const auto& text : road) {
    while (at < snapshots.size() && !shows(snapshots[at], text)) ++at;
    ASSERT_LT(at, snapshots.size()) << "no screen shows \"" << text << "\" after the earlier ones";
  }
  // The launch's own messages stay above end_program's lines.
  const auto launch = std::find_if(snapshots.begin(), snapshots.end(),
                                   [](const auto& s) { return shows(s, "Exit condition:Success."); });
  ASSERT_NE(launch, snapshots.end());
  EXPECT_TRUE(shows(*launch, "ADVENT-FOUND-")) << dump(*launch);
  EXPECT_TRUE(shows(*launch, "Files have been extracted!!!")) << dump(*launch);
  // The first menu lists the four worlds with their numbers.
  const auto menu_screen = std::find_if(snapshots.begin(), snapshots.end(), [](const auto& s) {
    return shows(s, help_line);
  });
  ASSERT_NE(menu_screen, snapshots.end());
  EXPECT_EQ(menu_screen->text[1].substr(0, 6), "CASTLE") << dump(*menu_screen);
  EXPECT_EQ(menu_screen->text[3].substr(0, 6), "FOREST") << dump(*menu_screen);
  EXPECT_EQ(menu_screen->text[4].substr(0, 7), "WELCOME") << dump(*menu_screen);
  EXPECT_NE(menu_screen->text[4].find("Welcome to Karvo"), std::string::npos) << dump(*menu_screen);
}

// A screen that did not come is kept in a file for a look at it.
std::string kept(const test_support::Tmux& terminal, const std::string& waited_for) {
  const auto file = fs::temp_directory_path() / "karvo-terminal-failure.txt";
  test_support::write_file(file, terminal.last_capture());
  return "no \"" + waited_for + "\" on the screen (kept in " + file.string() + "):\n" + terminal.last_capture();
}

int row_of(const std::string& screen, const std::string& text) {
  const auto at = screen.find(text);
  if (at == std::string::npos) return -1;
  return static_cast<int>(std::count(screen.begin(), screen.begin() + static_cast<long>(at), '\n'));
}

TEST(PlayCycleInTerminal, FirstStartScreensThenQuitShowTheFarewell) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  Drive drive;
  auto terminal = start_in_terminal(drive);
  for (const char* text : {"New ZZT games found!", "New saved games found!"}) {
    ASSERT_TRUE(terminal.wait_for(text)) << kept(terminal, text);
    terminal.type(" ");
  }
  ASSERT_TRUE(terminal.wait_for(help_line)) << kept(terminal, help_line);
  const std::string menu_screen = terminal.capture();
  EXPECT_EQ(row_of(menu_screen, help_line), 0) << menu_screen;
  EXPECT_EQ(row_of(menu_screen, "CASTLE"), 1) << menu_screen;
  EXPECT_EQ(row_of(menu_screen, "WELCOME"), 4) << menu_screen;
  terminal.type("Q");
  ASSERT_TRUE(terminal.wait_for(ended)) << kept(terminal, ended);
  // The farewell form of cont.bat clears the screen and says goodbye.
  const std::string farewell = terminal.capture();
  EXPECT_EQ(row_of(farewell, "Thank you for using KARVO!"), 0) << farewell;
  EXPECT_EQ(row_of(farewell, ended + "0"), 1) << farewell;
}

// What end_program leaves on the screen stays there when cont.bat runs:
// after the stop on a bad saved game, the guard form's two lines come
// below the findings and end_program's lines.
TEST(PlayCycleInTerminal, EndProgramScreenStaysUnderTheBatchFilesLines) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  Drive drive;
  std::string bad = test_support::read_file(drive.zzt() / "ADVENT.SAV");
  bad[29] = 9;  // a world name longer than 8: a bad saved game
  test_support::write_file(drive.zzt() / "BAD.SAV", bad);
  auto terminal = start_in_terminal(drive);
  ASSERT_TRUE(terminal.wait_for("New ZZT games found!")) << kept(terminal, "New ZZT games found!");
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for(ended)) << kept(terminal, ended);
  const std::string screen = terminal.capture();
  const int finding = row_of(screen, "Bad saved game file:BAD.SAV");
  const int end = row_of(screen, "Exit condition:Error");
  // end_program's 80 blanks leave the cursor in the last column, as a DOS
  // text program leaves it, so the shell's first character goes there, as on DOS, and
  // the rest of the line wraps onto the next row.
  const int guard = row_of(screen, "arvo was not exited properly. Push Q");
  EXPECT_GE(finding, 0) << screen;
  EXPECT_GT(end, finding) << screen;
  EXPECT_EQ(guard, end + 2) << screen;
  EXPECT_EQ(row_of(screen, "to exit it."), guard + 1) << screen;
}

}  // namespace
}  // namespace scenarios
