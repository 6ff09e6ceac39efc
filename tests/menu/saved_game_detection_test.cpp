// New saved-game detection: saved games found in the ZZT directory are tied
// to their world by their header name, numbered from the counter, indexed,
// renamed to their ids and packed; bad ones stop the program with advice.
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

const std::string kit_saves = "WELCOME\r\nSG0000\r\nSAVED\r\n";
const std::string guard_batch =
    "@echo off\r\necho Karvo was not exited properly. Push Q\r\necho to exit it.\r\n\r\n";

TEST(SavedGameDetectionTest, MygameOfTownWithCounterTwelveBecomesSg0012) {
  Drive drive;
  drive.put("KARVO/LASTSG", " 12 \r\n");
  const std::string mygame = saved_game("TOWN");
  drive.put("ZZT/MYGAME.SAV", mygame);
  // Debug mode: keys for "New saved games found!" and the pause after packing.
  auto run = drive.start("abq", /*debug=*/true);
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/SAVZIP"), "sg0012.sav\r\n");
  EXPECT_EQ(drive.get("KARVO/TEMP"), "TOWN\r\n0012\r\nMYGAME\r\n");
  EXPECT_EQ(drive.get("KARVO/SAVES"), kit_saves + "TOWN\r\nSG0012\r\nMYGAME\r\n");
  EXPECT_EQ(drive.get("KARVO/LASTSG"), " 13 \r\n");
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
  EXPECT_EQ(drive.member("SAVES.ZIP", "SG0012.SAV"), mygame);
  EXPECT_EQ(drive.commands(),
            (std::vector<std::string>{"C:\\KARVO|dir C:\\ZZT /b /-p >C:\\KARVO\\zztlist",
                                      "C:\\ZZT|C:\\PKWARE\\pkzip C:\\KARVO\\saves @C:\\KARVO\\savzip -m -ex"}));

  const auto& packed = waiting_at(run, "Press a key...");
  EXPECT_TRUE(shows_in_order(packed, {"Looking for new save games...", "0012", "New saved games found!",
                                      "Push a key...", "Indexing new saved games...", "World:TOWN  Name:MYGAME",
                                      "Compressing save games...",
                                      "C:\\PKWARE\\pkzip C:\\KARVO\\saves @C:\\KARVO\\savzip -m -ex",
                                      "Press a key..."}));
}

TEST(SavedGameDetectionTest, SavedGamesAreNumberedInListingOrderAndTheCounterWrittenBack) {
  Drive drive;
  drive.put("KARVO/LASTSG", " 13 \r\n");
  // A length of 0 is accepted: the record's world name is empty. The same
  // savegame name as an indexed one, under a world name differing in case,
  // is no duplicate.
  drive.put("ZZT/ALPHA.SAV", saved_game(""));
  drive.put("ZZT/SAVED.SAV", saved_game("welcome"));
  auto run = drive.start("xq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/SAVES"), kit_saves + "\r\nSG0013\r\nALPHA\r\nwelcome\r\nSG0014\r\nSAVED\r\n");
  EXPECT_EQ(drive.get("KARVO/LASTSG"), " 15 \r\n");
  EXPECT_EQ(drive.get("KARVO/SAVZIP"), "sg0013.sav\r\nsg0014.sav\r\n");
  EXPECT_EQ(drive.members("SAVES.ZIP"), (std::vector<std::string>{"SG0000.SAV", "SG0013.SAV", "SG0014.SAV"}));
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
}

TEST(SavedGameDetectionTest, ExcludedWorldsAndDuplicatesStayUnderTheirOwnNames) {
  struct Case {
    const char* what;
    std::string file;
    std::string recorded_world;
    std::string warning;  // empty: none
  };
  const Case cases[] = {
      // The exclusion list names MINE; the comparison ignores case.
      {"excluded world", "MYGAME.SAV", "Mine", ""},
      // Same savegame name and world name as the kit's record.
      {"duplicate", "SAVED.SAV", "WELCOME", "Warning! Duplicate savegame file found:SAVED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("KARVO/EXCLUDE", "MINE\r\n");
    const std::string bytes = saved_game(c.recorded_world);
    drive.put("ZZT/" + c.file, bytes);
    auto run = drive.start(c.warning.empty() ? "q" : "xq");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_EQ(drive.get("ZZT/" + c.file), bytes);
    EXPECT_EQ(drive.get("KARVO/SAVES"), kit_saves);
    EXPECT_EQ(drive.get("KARVO/LASTSG"), " 1 \r\n");
    EXPECT_FALSE(drive.has("KARVO/SAVZIP"));
    EXPECT_EQ(drive.members("SAVES.ZIP"), (std::vector<std::string>{"SG0000.SAV"}));
    if (!c.warning.empty()) {
      EXPECT_TRUE(shows_in_order(waiting_at(run, "Push a key..."), {c.warning, "Push a key..."}));
    } else {
      for (const auto& screen : run.screens) EXPECT_FALSE(shows(screen, "Push a key..."));
    }
  }
}

TEST(SavedGameDetectionTest, ABadSavedGameStopsTheProgramBeforeAnythingChanges) {
  std::string declares_five = saved_game("TOWN").substr(0, 33);
  declares_five[29] = 5;
  std::string length_nine = saved_game("TOWN");
  length_nine[29] = 9;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"length byte 9", length_nine},
      {"shorter than the length byte", std::string(20, 'x')},
      {"shorter than the name it declares", declares_five},
      // Read back from the index, a comma would split the name in two.
      {"comma in the world name", saved_game("A,B")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("KARVO/LASTSG", " 12 \r\n");
    // A good saved game listed before the bad one is numbered, but nothing
    // of it is kept: the next start numbers it again from 12.
    const std::string good = saved_game("TOWN");
    drive.put("ZZT/AGOOD.SAV", good);
    drive.put("ZZT/BAD.SAV", c.bytes);
    auto run = drive.start("");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    ASSERT_FALSE(run.screens.empty());
    EXPECT_TRUE(shows_in_order(run.screens.back(),
                               {"0012", "Bad saved game file:BAD.SAV", "Rename or delete it and run Karvo again.",
                                "(This error might happen sometimes on good save files.",
                                "If it does, run TORMELD.)", "End of program!", "Exit condition:Error"}));
    EXPECT_EQ(drive.get("ZZT/BAD.SAV"), c.bytes);
    EXPECT_EQ(drive.get("ZZT/AGOOD.SAV"), good);
    EXPECT_EQ(drive.get("KARVO/SAVES"), kit_saves);
    EXPECT_EQ(drive.get("KARVO/LASTSG"), " 12 \r\n");
    EXPECT_EQ(drive.get("KARVO/CONT.BAT"), guard_batch);
    EXPECT_EQ(drive.commands(),
              (std::vector<std::string>{"C:\\KARVO|dir C:\\ZZT /b /-p >C:\\KARVO\\zztlist"}));
  }
}

// Ids have four digits: 9999 is the last one given. A saved game found
// after that is left where it is, with a message, instead of getting a
// five-digit id.
TEST(SavedGameDetectionTest, NoIdIsGivenPast9999) {
  Drive drive;
  drive.put("KARVO/LASTSG", " 9999 \r\n");
  drive.put("ZZT/FIRST.SAV", saved_game("TOWN"));
  const std::string second = saved_game("TOWN", "Second");
  drive.put("ZZT/SECOND.SAV", second);
  auto run = drive.start("xxq");  // the refusal's key, then new saved games found
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/SAVES"), kit_saves + "TOWN\r\nSG9999\r\nFIRST\r\n");
  EXPECT_EQ(drive.get("KARVO/LASTSG"), " 10000 \r\n");
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"SECOND.SAV", "ZZT.EXE"}));
  EXPECT_EQ(drive.get("ZZT/SECOND.SAV"), second);
  const auto& refused = waiting_at(run, "Push a key...");
  EXPECT_TRUE(shows_in_order(refused, {"9999", "Saved game SECOND.SAV was not indexed: saved-game ids have four digits,",
                                       "and the counter in lastsg is 10000 (0 to 9999 can be given).",
                                       "The file stays in the ZZT directory under its own name.", "Push a key..."}));
}

}  // namespace
