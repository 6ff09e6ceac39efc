// The clean-up at the start that follows a game: saved games back under their
// ids, world and saved games packed back, the marker removed, the unmanaged
// saved games given their .SAV back; and the whole road of one game from the
// menu through the game and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "programs/game/world_format.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScreenSnapshot;

// A drive as make-drive lays it out, set up the way the setup program leaves
// it: karvo.cfg, karvo.bat, the archives under their .zip names.
class Drive {
 public:
  explicit Drive(const std::string& sort_directory = "C:\\DOS",
                 const std::string& zzt_directory = "C:\\ZZT") {
    test_support::make_drive(root());
    put("KARVO/KARVO.CFG",
        zzt_directory + "\r\nC:\\KARVO\r\nC:\\PKWARE\r\n" + sort_directory + "\r\n");
    put("KARVO/KARVO.BAT", "@echo off\r\nkarvoexe \xff%1\r\ncont\r\n");
    fs::rename(root() / "KARVO/WORLD.WAR", root() / "KARVO/WORLD.ZIP");
    fs::rename(root() / "KARVO/SAVES.WAR", root() / "KARVO/SAVES.ZIP");
    // The shell the menu program starts: logs the directory it runs in and
    // its command line, then hands over to the drive's COMMAND.COM.
    const fs::path shell = root() / "SHELLLOG";
    test_support::write_file(shell, "#!/bin/sh\nprintf '%s|%s\\n' \"$(pwd)\" \"$KARVO_COMMAND_TAIL\" >> '" +
                                        (dir_.path() / "commands.log").string() + "'\nexec '" +
                                        (root() / "COMMAND.COM").string() + "' \"$@\"\n");
    fs::permissions(shell, fs::perms::owner_all);
  }

  // The command lines handed to the shell, as "DIRECTORY|LINE" with the DOS
  // form of the directory it ran in: C:\ZZT|ren *.sav *.hmb.
  std::vector<std::string> commands() const {
    std::vector<std::string> result;
    if (!fs::exists(dir_.path() / "commands.log")) return result;
    std::istringstream log(test_support::read_file(dir_.path() / "commands.log"));
    const std::string host_root = root().string();
    for (std::string line; std::getline(log, line);) {
      const auto bar = line.find('|');
      std::string directory = line.substr(0, bar);
      if (directory.rfind(host_root, 0) == 0) directory = directory.substr(host_root.size());
      std::replace(directory.begin(), directory.end(), '/', '\\');
      std::string tail = line.substr(bar + 1);
      if (tail.rfind(" /C ", 0) == 0) tail = tail.substr(4);
      result.push_back("C:" + (directory.empty() ? "\\" : directory) + "|" + tail);
    }
    return result;
  }

  fs::path root() const { return dir_.path() / "C"; }
  void put(const std::string& file, const std::string& bytes) const {
    test_support::write_file(root() / file, bytes);
  }
  std::string get(const std::string& file) const { return test_support::read_file(root() / file); }
  bool has(const std::string& file) const { return fs::exists(root() / file); }

  // Host names of the files in a folder of the drive, sorted.
  std::vector<std::string> files(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root() / folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Adds members to an archive of the menu directory with Info-ZIP's zip.
  void archive(const std::string& zip, const std::vector<std::pair<std::string, std::string>>& members) const {
    const fs::path stage = dir_.path() / "stage";
    fs::create_directories(stage);
    std::vector<std::string> arguments = {"-q", "-j", "-X", (root() / "KARVO" / zip).string()};
    for (const auto& [name, bytes] : members) {
      test_support::write_file(stage / name, bytes);
      arguments.push_back((stage / name).string());
    }
    ASSERT_EQ(test_support::run("/usr/bin/zip", arguments).exit_status, 0);
    fs::remove_all(stage);
  }
  std::vector<std::string> members(const std::string& zip) const {
    auto listed = test_support::run("/usr/bin/unzip", {"-Z1", (root() / "KARVO" / zip).string()});
    std::vector<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string member(const std::string& zip, const std::string& name) const {
    return test_support::run("/usr/bin/unzip", {"-p", (root() / "KARVO" / zip).string(), name}).output;
  }

  struct Run {
    test_support::RunResult result;
    std::vector<ScreenSnapshot> screens;
  };
  // Starts karvoexe the way karvo.bat does ("karvo", or "karvo d").
  Run start(const std::string& keys, bool debug = false) const {
    const fs::path log = dir_.path() / "screen.log";
    fs::remove(log);
    test_support::RunOptions options;
    options.working_directory = root() / "KARVO";
    options.environment = {{"KARVO_DRIVE_C", root().string()},
                           {"KARVO_CONSOLE", "headless"},
                           {"KARVO_SCREEN_LOG", log.string()},
                           {"KARVO_COMMAND_TAIL", debug ? " \xff" "d" : " \xff"}};
    options.environment["COMSPEC"] = "C:\\SHELLLOG";
    options.input = keys;
    Run run;
    run.result = test_support::run(root() / "KARVO/KARVOEXE.EXE", {}, options);
    if (fs::exists(log)) run.screens = test_support::read_screen_log(log);
    return run;
  }

 private:
  test_support::TempDir dir_;
};

[[maybe_unused]] std::string trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The rows of a snapshot without trailing blanks.
[[maybe_unused]] std::vector<std::string> rows(const ScreenSnapshot& screen) {
  std::vector<std::string> result;
  for (const auto& line : screen.text) result.push_back(trimmed(line));
  return result;
}

// True when every expected row appears in the snapshot, in this order
// (other rows may come between them).
[[maybe_unused]] testing::AssertionResult shows_in_order(const ScreenSnapshot& screen, const std::vector<std::string>& expected) {
  const auto shown = rows(screen);
  auto at = shown.begin();
  for (const auto& row : expected) {
    at = std::find(at, shown.end(), row);
    if (at == shown.end()) {
      std::string text;
      for (const auto& line : shown) text += line + "\n";
      return testing::AssertionFailure() << "row \"" << row << "\" missing (or out of order) in:\n" << text;
    }
    ++at;
  }
  return testing::AssertionSuccess();
}

[[maybe_unused]] bool shows(const ScreenSnapshot& screen, const std::string& row) {
  const auto shown = rows(screen);
  return std::find(shown.begin(), shown.end(), row) != shown.end();
}

// The snapshot taken at the key wait whose screen ends with `last_row`
// (the first such one from `from` on); fails the test when there is none.
[[maybe_unused]] const ScreenSnapshot& waiting_at(const Drive::Run& run, const std::string& last_row, std::size_t from = 0) {
  for (std::size_t i = from; i < run.screens.size(); ++i) {
    const auto shown = rows(run.screens[i]);
    const std::size_t cursor = static_cast<std::size_t>(run.screens[i].cursor_row);
    if (cursor >= 2 && cursor <= shown.size() && shown[cursor - 2] == last_row) return run.screens[i];
  }
  ADD_FAILURE() << "no key wait after \"" << last_row << "\"";
  static const ScreenSnapshot none{0, 0, 0, std::vector<std::string>(25), std::vector<std::string>(25)};
  return none;
}

// A world or saved game of the game's own layout with `name` in its header.
[[maybe_unused]] std::string world_file(const std::string& name, const std::string& board = "Title screen", bool saved = false) {
  return world_format::make_world({name, {board}, saved});
}
[[maybe_unused]] std::string saved_game(const std::string& world, const std::string& board = "Title screen") {
  return world_file(world, board, true);
}

// The state a launch of TOWN with SG0012 (saved as MYGAME) leaves behind,
// after a game that changed the world and the saved game. The archives hold
// the copies from before the game.
struct WorldOutDrive : Drive {
  const std::string town_before = world_file("TOWN", "Before");
  const std::string town_after = world_file("TOWN", "After the game");
  const std::string mygame_before = saved_game("TOWN", "Before");
  const std::string mygame_after = saved_game("TOWN", "After the game");
  const std::string other = saved_game("MINE");
  WorldOutDrive() {
    put("KARVO/EXCLUDE", "MINE\r\n");
    put("KARVO/WORLDS", "TOWN\r\nWELCOME\r\n");
    put("KARVO/SAVES", "WELCOME\r\nSG0000\r\nSAVED\r\nTOWN\r\nSG0012\r\nMYGAME\r\n");
    put("KARVO/LASTSG", " 13 \r\n");
    archive("WORLD.ZIP", {{"TOWN.ZZT", town_before}});
    archive("SAVES.ZIP", {{"SG0012.SAV", mygame_before}});
    put("KARVO/CLEANUP", "TOWN.ZZT\r\nSG0012.SAV\r\n");
    put("KARVO/FOREXT", "SG0012.SAV\r\n");
    put("KARVO/REALNAME", "MYGAME.SAV\r\n");
    put("ZZT/TOWN.ZZT", town_after);
    put("ZZT/MYGAME.SAV", mygame_after);
    put("ZZT/OTHER.HMB", other);
    put("ZZT/ZZT.CFG", "TOWN\r\n");
  }
};

TEST(CleanupTest, WorldAndSavedGamesGoBackIntoTheArchives) {
  struct Case {
    const char* what;
    bool saved_game_deleted;  // the user deleted MYGAME.SAV during the game
  };
  const Case cases[] = {
      {"a normal game: the changed saved game is packed under its id", false},
      {"a game that deleted the saved game: the archive keeps the older copy", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorldOutDrive drive;
    if (c.saved_game_deleted) fs::remove(drive.root() / "ZZT/MYGAME.SAV");
    auto run = drive.start("q");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_FALSE(drive.has("KARVO/CLEANUP"));
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"OTHER.SAV", "ZZT.CFG", "ZZT.EXE"}));
    EXPECT_EQ(drive.get("ZZT/OTHER.SAV"), drive.other);
    EXPECT_EQ(drive.member("WORLD.ZIP", "TOWN.ZZT"), drive.town_after);
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0012.SAV"),
              c.saved_game_deleted ? drive.mygame_before : drive.mygame_after);
    // Nothing of the launched world was taken for new: index and counter stay.
    EXPECT_EQ(drive.get("KARVO/SAVES"), "WELCOME\r\nSG0000\r\nSAVED\r\nTOWN\r\nSG0012\r\nMYGAME\r\n");
    EXPECT_EQ(drive.get("KARVO/WORLDS"), "TOWN\r\nWELCOME\r\n");
    EXPECT_EQ(drive.get("KARVO/LASTSG"), " 13 \r\n");
    // The lists stay until the next launch replaces them.
    EXPECT_EQ(drive.get("KARVO/FOREXT"), "SG0012.SAV\r\n");
    EXPECT_EQ(drive.commands(),
              (std::vector<std::string>{
                  "C:\\ZZT|ren MYGAME.SAV SG0012.SAV",
                  "C:\\ZZT|C:\\PKWARE\\pkzip C:\\KARVO\\saves @C:\\KARVO\\cleanup -m -x*.zzt -ex",
                  "C:\\ZZT|C:\\PKWARE\\pkzip C:\\KARVO\\world @C:\\KARVO\\cleanup -m -x*.sav -ex",
                  "C:\\ZZT|ren *.hmb *.sav",
                  "C:\\KARVO|dir C:\\ZZT /b /-p >C:\\KARVO\\zztlist",
              }));
  }
}

TEST(CleanupTest, StepsRunInOrderAndANewSavedGameIsLeftForDetection) {
  WorldOutDrive drive;
  const std::string newone = saved_game("TOWN", "Saved under a new name");
  drive.put("ZZT/NEWONE.SAV", newone);
  // Debug mode: a key after each of the two packings, one for the new saved
  // game, one after its packing, then Q in the menu.
  auto run = drive.start("abcdq", /*debug=*/true);
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  const auto& first = waiting_at(run, "Press a key...");
  EXPECT_TRUE(shows_in_order(first, {"Replacing uncompressed files...", "Removing savegame names...",
                                     "Recompressing...",
                                     "C:\\PKWARE\\pkzip C:\\KARVO\\saves @C:\\KARVO\\cleanup -m -x*.zzt -ex",
                                     "Press a key..."}));
  const std::size_t after_first = static_cast<std::size_t>(&first - run.screens.data()) + 1;
  const auto& second = waiting_at(run, "Press a key...", after_first);
  EXPECT_TRUE(shows_in_order(second, {"C:\\PKWARE\\pkzip C:\\KARVO\\world @C:\\KARVO\\cleanup -m -x*.sav -ex",
                                      "Press a key..."}));
  EXPECT_FALSE(shows(second, "Restoring excluded savegames..."));
  const auto& found = waiting_at(run, "Push a key...");
  EXPECT_TRUE(shows_in_order(found, {"Restoring excluded savegames...", "Welcome to Karvo!",
                                     "Reading ZZT directory...", "New saved games found!", "Push a key..."}));

  // NEWONE was not in the marker: it stayed, and was indexed in this start.
  EXPECT_EQ(drive.get("KARVO/SAVES"),
            "WELCOME\r\nSG0000\r\nSAVED\r\nTOWN\r\nSG0012\r\nMYGAME\r\nTOWN\r\nSG0013\r\nNEWONE\r\n");
  EXPECT_EQ(drive.member("SAVES.ZIP", "SG0013.SAV"), newone);
  EXPECT_EQ(drive.member("SAVES.ZIP", "SG0012.SAV"), drive.mygame_after);
  EXPECT_EQ(drive.get("KARVO/LASTSG"), " 14 \r\n");
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"OTHER.SAV", "ZZT.CFG", "ZZT.EXE"}));
}

TEST(CleanupTest, AnErrorBeforeTheMarkerIsGoneKeepsItForTheNextStart) {
  WorldOutDrive drive;
  fs::remove(drive.root() / "KARVO/FOREXT");
  auto run = drive.start("x");  // the fatal error report's key
  EXPECT_NE(run.result.exit_status, 0);
  ASSERT_FALSE(run.screens.empty());
  const auto& screen = run.screens.back();
  // Not yet under the error report: the fatal report alone.
  EXPECT_FALSE(shows(screen, "--ERROR--"));
  EXPECT_TRUE(shows(screen, "Hit any key to return to system"));
  bool named = false;
  for (const auto& row : rows(screen)) named = named || row.rfind("File not found in ", 0) == 0;
  EXPECT_TRUE(named);
  EXPECT_EQ(drive.get("KARVO/CLEANUP"), "TOWN.ZZT\r\nSG0012.SAV\r\n");
  EXPECT_EQ(drive.files("ZZT"),
            (std::vector<std::string>{"MYGAME.SAV", "OTHER.HMB", "TOWN.ZZT", "ZZT.CFG", "ZZT.EXE"}));
  EXPECT_TRUE(drive.commands().empty());
}

// The road of one game: KARVO, ENTER on TOWN, the game saves NEWONE and
// quits, cont.bat starts the menu again, which packs everything back and
// indexes NEWONE; Q ends it all with the farewell.
TEST(CleanupTest, TheRoadOfOneGameFromThePromptBackToThePrompt) {
  Drive drive;
  const std::string town = world_file("TOWN");
  const std::string mygame = saved_game("TOWN", "Saved before");
  drive.put("KARVO/EXCLUDE", "MINE\r\n");
  drive.put("KARVO/WORLDS", "TOWN\r\nWELCOME\r\n");
  drive.put("KARVO/SAVES", "WELCOME\r\nSG0000\r\nSAVED\r\nTOWN\r\nSG0012\r\nMYGAME\r\n");
  drive.put("KARVO/LASTSG", " 13 \r\n");
  drive.archive("WORLD.ZIP", {{"TOWN.ZZT", town}});
  drive.archive("SAVES.ZIP", {{"SG0012.SAV", mygame}});
  drive.put("ZZT/OTHER.SAV", saved_game("MINE"));

  test_support::RunOptions options;
  options.working_directory = drive.root() / "KARVO";
  options.environment = {{"KARVO_DRIVE_C", drive.root().string()}, {"KARVO_CONSOLE", "headless"}};
  options.unset = {"COMSPEC", "KARVO_COMMAND_TAIL"};
  // Menu: ENTER. Game: S, the name NEWONE, ENTER, Q. Menu again: a key for
  // the new saved game, then Q.
  options.input = "\rSNEWONE\rQxq";
  auto result = test_support::run(drive.root() / "COMMAND.COM", {"/C", "karvo"}, options);
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;

  EXPECT_FALSE(drive.has("KARVO/CLEANUP"));
  EXPECT_EQ(drive.get("KARVO/CONT.BAT"), "cls\r\n@echo Thank you for using KARVO!\r\n");
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"OTHER.SAV", "ZZT.CFG", "ZZT.EXE"}));
  EXPECT_EQ(drive.get("KARVO/SAVES"),
            "WELCOME\r\nSG0000\r\nSAVED\r\nTOWN\r\nSG0012\r\nMYGAME\r\nTOWN\r\nSG0013\r\nNEWONE\r\n");
  EXPECT_EQ(drive.get("KARVO/LASTSG"), " 14 \r\n");
  EXPECT_EQ(drive.members("SAVES.ZIP"), (std::vector<std::string>{"SG0000.SAV", "SG0012.SAV", "SG0013.SAV"}));
  EXPECT_EQ(drive.member("SAVES.ZIP", "SG0012.SAV"), mygame);
  EXPECT_EQ(drive.member("WORLD.ZIP", "TOWN.ZZT"), town);
}

}  // namespace
