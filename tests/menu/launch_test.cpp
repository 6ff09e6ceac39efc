// Launching a world from the menu: the launch record, the unpacked world and
// saved games under their savegame names, zzt.cfg and cont.bat, run end to
// end on a drive of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/menu/kit_drive.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace {

using namespace menu_kit;

const std::string guard_batch =
    "@echo off\r\necho Karvo was not exited properly. Push Q\r\necho to exit it.\r\n\r\n";

// TOWN with one saved game (SG0012, saved as MYGAME) in the archives, first in
// the menu; the saves index names its world in small letters, which still
// matches. OTHER.SAV in the ZZT directory belongs to the excluded world MINE.
struct TownDrive : Drive {
  const std::string town = world_file("TOWN");
  const std::string mygame = saved_game("TOWN", "Saved in the hall");
  const std::string other = saved_game("MINE");
  explicit TownDrive(bool with_saved_game = true) {
    put("KARVO/EXCLUDE", "MINE\r\n");
    put("KARVO/WORLDS", "TOWN\r\nWELCOME\r\n");
    put("KARVO/SAVES", with_saved_game ? "WELCOME\r\nSG0000\r\nSAVED\r\ntown\r\nSG0012\r\nMYGAME\r\n"
                                       : "WELCOME\r\nSG0000\r\nSAVED\r\n");
    archive("WORLD.ZIP", {{"TOWN.ZZT", town}});
    archive("SAVES.ZIP", {{"SG0012.SAV", mygame}});
    put("ZZT/OTHER.SAV", other);
  }
};

// True when the row showing `text` has it in colours 7 on 0 (attribute 07).
testing::AssertionResult in_grey_on_black(const ScreenSnapshot& screen, const std::string& text) {
  const auto shown = rows(screen);
  const auto at = std::find(shown.begin(), shown.end(), text);
  if (at == shown.end()) return testing::AssertionFailure() << "no row \"" << text << "\"";
  const std::string& attributes = screen.attributes.at(static_cast<std::size_t>(at - shown.begin()));
  std::string grey;
  for (std::size_t i = 0; i < text.size(); ++i) grey += "07";
  if (attributes.substr(0, grey.size()) != grey) {
    return testing::AssertionFailure() << "\"" << text << "\" has attributes " << attributes;
  }
  return testing::AssertionSuccess();
}

TEST(LaunchTest, TownWithItsSavedGameIsUnpackedUnderItsSavegameName) {
  TownDrive drive;
  auto run = drive.start("\r");  // ENTER on the first world
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/CLEANUP"), "TOWN.ZZT\r\nSG0012.SAV\r\n");
  EXPECT_EQ(drive.get("KARVO/FOREXT"), "SG0012.SAV\r\n");
  EXPECT_EQ(drive.get("KARVO/REALNAME"), "MYGAME.SAV\r\n");
  EXPECT_EQ(drive.get("ZZT/ZZT.CFG"), "TOWN\r\n");
  EXPECT_EQ(drive.get("KARVO/CONT.BAT"), "@echo off\r\ncd C:\\ZZT\r\nzzt\r\ncd C:\\KARVO\r\nkarvo\r\n");

  // The unmanaged saved game waits as .HMB, recorded as set aside; only
  // the world's own are .SAV.
  EXPECT_EQ(drive.files("ZZT"),
            (std::vector<std::string>{"MYGAME.SAV", "OTHER.HMB", "TOWN.ZZT", "ZZT.CFG", "ZZT.EXE"}));
  EXPECT_EQ(drive.get("ZZT/MYGAME.SAV"), drive.mygame);
  EXPECT_EQ(drive.get("ZZT/TOWN.ZZT"), drive.town);
  EXPECT_EQ(drive.get("ZZT/OTHER.HMB"), drive.other);
  EXPECT_EQ(drive.get("KARVO/SETASIDE"), "OTHER.SAV\r\nOTHER.HMB\r\n");
  EXPECT_EQ(drive.commands(), (std::vector<std::string>{
                                  "C:\\KARVO|dir C:\\ZZT /b /-p >C:\\KARVO\\zztlist",
                                  "C:\\ZZT|C:\\PKWARE\\pkunzip C:\\KARVO\\saves @C:\\KARVO\\forext",
                                  "C:\\ZZT|C:\\PKWARE\\pkunzip C:\\KARVO\\world TOWN.ZZT",
                                  "C:\\ZZT|ren SG0012.SAV MYGAME.SAV",
                              }));

  ASSERT_FALSE(run.screens.empty());
  const auto& screen = run.screens.back();
  EXPECT_TRUE(shows_in_order(screen, {"MYGAME-FOUND-", "Extracting files...", "Backing up excluded saved games...",
                                      "Uncompressing...", "Restoring savegame names...",
                                      "Files have been extracted!!!", "Editing ZZT config file...",
                                      "Creating new batch file:", "End of program!", "Exit condition:Success."}));
  // The unpack commands run without being shown.
  for (const auto& row : rows(screen)) EXPECT_EQ(row.find("\\pkunzip "), std::string::npos) << row;
  // The whole launch writes in light grey on black on the cleared screen.
  for (const char* row : {"MYGAME-FOUND-", "Extracting files...", "Creating new batch file:"}) {
    EXPECT_TRUE(in_grey_on_black(screen, row));
  }
}

// A listed world whose file is in the ZZT directory and not in the archive
// (its start could not pack it): the launch plays that file where it is,
// never sets it aside under another name, and the clean-up packs it.
TEST(LaunchTest, AListedWorldTheArchiveLacksIsPlayedWhereItIs) {
  TownDrive drive;
  drive.pack("KARVO/WORLD.ZIP", {{"WELCOME.ZZT", drive.member("WORLD.ZIP", "WELCOME.ZZT")}},
             test_support::TestDrive::Packing::replace);
  drive.put("ZZT/TOWN.ZZT", drive.town);
  const std::string pkzip = drive.get("PKWARE/PKZIP.EXE");
  drive.remove("PKWARE/PKZIP.EXE");  // the start cannot pack it
  auto run = drive.start("\r");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(drive.files("ZZT"),
            (std::vector<std::string>{"MYGAME.SAV", "OTHER.HMB", "TOWN.ZZT", "ZZT.CFG", "ZZT.EXE"}));
  EXPECT_EQ(drive.get("ZZT/TOWN.ZZT"), drive.town);
  EXPECT_EQ(drive.get("KARVO/SETASIDE"), "OTHER.SAV\r\nOTHER.HMB\r\n");
  for (const auto& command : drive.commands()) EXPECT_EQ(command.find("world TOWN.ZZT"), std::string::npos) << command;

  drive.put("PKWARE/PKZIP.EXE", pkzip);
  fs::permissions(drive.root() / "PKWARE/PKZIP.EXE", fs::perms::owner_all);
  auto back = drive.start("q");
  ASSERT_EQ(back.result.exit_status, 0) << back.result.errors;
  EXPECT_EQ(drive.member("WORLD.ZIP", "TOWN.ZZT"), drive.town);
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"OTHER.SAV", "ZZT.CFG", "ZZT.EXE"}));
}

TEST(LaunchTest, WorldWithoutSavedGamesLeavesTheOtherSavedGamesAlone) {
  TownDrive drive(/*with_saved_game=*/false);
  auto run = drive.start("\r");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/CLEANUP"), "TOWN.ZZT\r\n");
  EXPECT_EQ(drive.get("KARVO/FOREXT"), "");
  EXPECT_EQ(drive.get("KARVO/REALNAME"), "");
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"OTHER.SAV", "TOWN.ZZT", "ZZT.CFG", "ZZT.EXE"}));
  EXPECT_EQ(drive.get("ZZT/ZZT.CFG"), "TOWN\r\n");
  EXPECT_EQ(drive.commands(), (std::vector<std::string>{
                                  "C:\\KARVO|dir C:\\ZZT /b /-p >C:\\KARVO\\zztlist",
                                  "C:\\ZZT|C:\\PKWARE\\pkunzip C:\\KARVO\\world TOWN.ZZT",
                              }));

  const auto& screen = run.screens.back();
  EXPECT_TRUE(shows_in_order(screen, {"Extracting files...", "Files have been extracted!!!",
                                      "Editing ZZT config file...", "Creating new batch file:",
                                      "Exit condition:Success."}));
  EXPECT_FALSE(shows(screen, "Backing up excluded saved games..."));
  EXPECT_FALSE(shows(screen, "Uncompressing..."));
  EXPECT_FALSE(shows(screen, "Restoring savegame names..."));
}

TEST(LaunchTest, DebugModePausesAfterEachUnpackAndRestartsInDebugMode) {
  TownDrive drive;
  auto run = drive.start("\r" "ab", /*debug=*/true);
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(drive.get("KARVO/CONT.BAT"), "@echo off\r\ncd C:\\ZZT\r\nzzt\r\ncd C:\\KARVO\r\nkarvo d\r\n");

  // First pause: after the saved games are unpacked, before the world is.
  const auto& first = waiting_at(run, "Press a key...");
  EXPECT_TRUE(shows_in_order(first, {"Uncompressing...", "Press a key..."}));
  EXPECT_FALSE(shows(first, "Files have been extracted!!!"));
  // The pause line is bright white on black.
  const int row = first.cursor_row - 1;
  std::string bright_white;
  for (int i = 0; i < 14; ++i) bright_white += "0F";
  EXPECT_EQ(first.attributes.at(static_cast<std::size_t>(row - 1)).substr(0, 28), bright_white);

  // Second pause: after the world is unpacked, before the names are restored.
  std::size_t next = static_cast<std::size_t>(&first - run.screens.data()) + 1;
  const auto& second = waiting_at(run, "Press a key...", next);
  EXPECT_FALSE(shows(second, "Restoring savegame names..."));
  EXPECT_TRUE(shows(run.screens.back(), "Restoring savegame names..."));
  // After the pauses the launch writes in light grey on black again.
  EXPECT_TRUE(in_grey_on_black(run.screens.back(), "Restoring savegame names..."));

  // Without the second key the launch cannot finish: it really waits.
  TownDrive again;
  auto short_of_keys = again.start("\r" "a", /*debug=*/true);
  EXPECT_NE(short_of_keys.result.exit_status, 0);
  EXPECT_FALSE(again.has("ZZT/ZZT.CFG"));
}

// Failures on the way: the error report, and the ZZT directory as it was
// whenever the launch record could not be completed.
TEST(LaunchTest, ALaunchRecordThatCannotBeCompletedChangesNothingInTheZztDirectory) {
  struct Case {
    const char* what;
    std::string saves;
    std::string code_row;
  };
  const Case cases[] = {
      // An empty saves index: reading its first record is past the end.
      {"empty index", "", "Code: 62"},
      // A savegame name with a blank could not be handed to ren safely.
      {"unsafe savegame name", "TOWN\r\nSG0012\r\nMY GAME\r\n", "Code: 64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TownDrive drive;
    drive.put("KARVO/SAVES", c.saves);
    auto run = drive.start("\r" "x");  // ENTER, then the fatal error report's key
    EXPECT_NE(run.result.exit_status, 0);
    ASSERT_FALSE(run.screens.empty());
    EXPECT_TRUE(shows_in_order(run.screens.back(), {"--ERROR--", c.code_row, "Hit any key to return to system"}));
    // Stopped while the saved games were looked up: no launch record.
    EXPECT_FALSE(drive.has("KARVO/CLEANUP"));
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"OTHER.SAV", "ZZT.EXE"}));
    EXPECT_EQ(drive.get("KARVO/CONT.BAT"), guard_batch);
    EXPECT_EQ(drive.commands(),
              (std::vector<std::string>{"C:\\KARVO|dir C:\\ZZT /b /-p >C:\\KARVO\\zztlist"}));
  }
}

}  // namespace
