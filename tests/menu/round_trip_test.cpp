// A launch, the game and the clean-up at the next start keep every world and
// saved game of the ZZT directory, whoever made it: files of the player's
// under the names a launch needs, games saved under an id of the world,
// the player's own .HMB files, and a packing that fails. After each
// sequence every planted file is found, byte for byte, in an archive or in
// the ZZT directory, and the menu is reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/menu/kit_drive.h"
#include "tests/support/test_support.h"

namespace {

using namespace menu_kit;

// What a test put on the drive: a description and the bytes.
using Planted = std::vector<std::pair<std::string, std::string>>;

// Every planted file's bytes whole in a member of either archive or in a
// file of the ZZT directory.
testing::AssertionResult all_kept(const Drive& drive, const Planted& planted) {
  std::vector<std::string> found;
  for (const char* zip : {"WORLD.ZIP", "SAVES.ZIP"}) {
    for (const auto& member : drive.members(zip)) found.push_back(drive.member(zip, member));
  }
  for (const auto& file : drive.files("ZZT")) found.push_back(drive.get("ZZT/" + file));
  bool all = true;
  std::string lost;
  for (const auto& [what, bytes] : planted) {
    if (std::find(found.begin(), found.end(), bytes) == found.end()) {
      all = false;
      lost += " " + what + ";";
    }
  }
  if (all) return testing::AssertionSuccess();
  std::string where = " (ZZT directory:";
  for (const auto& file : drive.files("ZZT")) where += " " + file;
  return testing::AssertionFailure() << "lost:" << lost << where << ")";
}

bool reached_menu(const Drive::Run& run) {
  for (const auto& screen : run.screens) {
    if (screen.text.at(0).find("ENTER-Play,Q-Quit") != std::string::npos) return true;
  }
  return false;
}

bool asked_anything(const Drive::Run& run, const std::string& text) {
  for (const auto& screen : run.screens) {
    for (const auto& row : screen.text) {
      if (row.find(text) != std::string::npos) return true;
    }
  }
  return false;
}

const std::string saves_before = "WELCOME\r\nSG0000\r\nSAVED\r\nTOWN\r\nSG0003\r\nALPHA\r\n";

// TOWN, first in the menu, with its saved game ALPHA (SG0003) in the
// archives; MINE is excluded.
struct TownDrive : Drive {
  const std::string town = world_file("TOWN");
  const std::string alpha = saved_game("TOWN", "Alpha");
  explicit TownDrive(bool with_saved_game = true) {
    put("KARVO/EXCLUDE", "MINE\r\n");
    put("KARVO/WORLDS", "TOWN\r\nWELCOME\r\n");
    put("KARVO/SAVES", with_saved_game ? saves_before : "WELCOME\r\nSG0000\r\nSAVED\r\n");
    put("KARVO/LASTSG", " 4 \r\n");
    archive("WORLD.ZIP", {{"TOWN.ZZT", town}});
    if (with_saved_game) archive("SAVES.ZIP", {{"SG0003.SAV", alpha}});
  }
};

// The player keeps a TOWN.ZZT of his own beside the archived one (start-up
// warns of it and leaves it), or another world's saved game under ALPHA's
// savegame name while ALPHA.HMB is a file of his: the launch puts neither
// over the other, asks nothing, and the clean-up packs only the launched
// files. Whatever key would answer a question, nothing is lost.
TEST(RoundTripTest, ALaunchNeitherOverwritesNorIsOverwrittenByAFileOfThePlayers) {
  struct Case {
    const char* what;
    const char* answer;  // the key after ENTER, for a question if one came
    bool own_town;
  };
  const Case cases[] = {
      {"the player's own TOWN.ZZT, a y typed after the launch", "y", true},
      {"the player's own TOWN.ZZT, an n typed after the launch", "n", true},
      {"MINE's saved game as ALPHA.SAV, with the player's ALPHA.HMB", "y", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TownDrive drive;
    const std::string own_town = world_file("TOWN", "The player's own copy");
    const std::string mine_game = saved_game("MINE", "Saved as ALPHA");
    const std::string notes = "Notes of the player\r\n";
    Planted planted = {{"the archived TOWN", drive.town}, {"ALPHA", drive.alpha}};
    if (c.own_town) {
      drive.put("ZZT/TOWN.ZZT", own_town);
      planted.push_back({"the player's TOWN.ZZT", own_town});
    } else {
      drive.put("ZZT/ALPHA.SAV", mine_game);
      drive.put("ZZT/ALPHA.HMB", notes);
      planted.push_back({"MINE's ALPHA.SAV", mine_game});
      planted.push_back({"the player's ALPHA.HMB", notes});
    }

    // A key for the duplicate warning (the menu passes over a blank), ENTER.
    auto launch = drive.start(std::string(" \r") + c.answer);
    ASSERT_EQ(launch.result.exit_status, 0) << launch.result.errors;
    EXPECT_FALSE(asked_anything(launch, "Overwrite"));
    EXPECT_EQ(drive.get("ZZT/TOWN.ZZT"), drive.town);
    EXPECT_EQ(drive.get("ZZT/ALPHA.SAV"), drive.alpha);

    auto next = drive.start("   q");
    ASSERT_EQ(next.result.exit_status, 0) << next.result.errors;
    EXPECT_TRUE(reached_menu(next));
    EXPECT_TRUE(all_kept(drive, planted));
    EXPECT_EQ(drive.member("WORLD.ZIP", "TOWN.ZZT"), drive.town);
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0003.SAV"), drive.alpha);
    if (c.own_town) {
      EXPECT_EQ(drive.get("ZZT/TOWN.ZZT"), own_town);
    } else {
      EXPECT_EQ(drive.get("ZZT/ALPHA.SAV"), mine_game);
      EXPECT_EQ(drive.get("ZZT/ALPHA.HMB"), notes);
    }
    EXPECT_EQ(drive.get("KARVO/SAVES"), saves_before);
    EXPECT_FALSE(drive.has("KARVO/CLEANUP"));
  }
}

// In the game the player saves a new game as "SG0003", ALPHA's id, after
// deleting ALPHA.SAV or beside it: ALPHA's archived copy stays ALPHA's, and
// the new game is indexed as the new saved game it is.
TEST(RoundTripTest, AGameSavedUnderAnIdOfTheWorldIsSetAsideWhetherOrNotTheLaunchedOneIsThere) {
  for (const bool alpha_deleted : {true, false}) {
    SCOPED_TRACE(alpha_deleted ? "ALPHA.SAV deleted in the game" : "ALPHA.SAV still there");
    TownDrive drive;
    const std::string new_game = saved_game("TOWN", "Saved as SG0003");
    auto launch = drive.start("\r");
    ASSERT_EQ(launch.result.exit_status, 0) << launch.result.errors;
    // The game.
    if (alpha_deleted) drive.remove("ZZT/ALPHA.SAV");
    drive.put("ZZT/SG0003.SAV", new_game);

    auto next = drive.start("  q");  // "New saved games found!", then quit
    ASSERT_EQ(next.result.exit_status, 0) << next.result.errors;
    EXPECT_TRUE(reached_menu(next));
    EXPECT_TRUE(all_kept(drive, {{"the archived TOWN", drive.town}, {"ALPHA", drive.alpha},
                                 {"the game saved as SG0003", new_game}}));
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0003.SAV"), drive.alpha);
    const std::string saves = drive.get("KARVO/SAVES");
    EXPECT_EQ(saves.substr(0, saves_before.size()), saves_before);
    EXPECT_NE(saves.find("\r\nSG0003\r\n", saves_before.size()), std::string::npos)
        << "the new game is not indexed under its savegame name: " << saves;
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.CFG", "ZZT.EXE"}));
  }
}

// NOTES.HMB is a file of the player's: it is no saved game before the game
// nor after it, whether or not the launched world had saved games to set
// the unmanaged ones aside for.
TEST(RoundTripTest, APlayersOwnHmbFileStaysWhatItIs) {
  for (const bool with_saved_game : {true, false}) {
    SCOPED_TRACE(with_saved_game ? "a world with a saved game" : "a world without");
    TownDrive drive(with_saved_game);
    const std::string notes = "Notes of the player\r\n";
    const std::string other = saved_game("MINE");
    drive.put("ZZT/NOTES.HMB", notes);
    drive.put("ZZT/OTHER.SAV", other);
    auto launch = drive.start("\r");
    ASSERT_EQ(launch.result.exit_status, 0) << launch.result.errors;
    EXPECT_EQ(drive.get("ZZT/NOTES.HMB"), notes);

    auto next = drive.start("q");
    ASSERT_EQ(next.result.exit_status, 0) << next.result.errors;
    EXPECT_TRUE(reached_menu(next));
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"NOTES.HMB", "OTHER.SAV", "ZZT.CFG", "ZZT.EXE"}));
    EXPECT_EQ(drive.get("ZZT/NOTES.HMB"), notes);
    EXPECT_EQ(drive.get("ZZT/OTHER.SAV"), other);
  }
}

// The packing after the game fails: the saves archive cannot be written,
// or the disk is full. The marker stays, the player is told what is left
// and why, and nothing of the launch is indexed as new; once the archive
// can be written, the next start packs ALPHA and TOWN as the game left
// them, and everything is where it belongs.
TEST(RoundTripTest, APackingThatFailsKeepsTheMarkerUntilEveryFileOfTheLaunchIsPacked) {
  struct Case {
    const char* what;
    bool disk_full;  // else SAVES.ZIP cannot be written
    const char* why;
  };
  const Case cases[] = {
      {"SAVES.ZIP cannot be written", false, "SAVES.ZIP cannot be written: Permission denied."},
      {"the disk is full", true, "PKZIP: (E) Could not write SAVES.ZIP: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TownDrive drive;
    const std::string town_after = world_file("TOWN", "Changed in the game");
    const std::string alpha_after = saved_game("TOWN", "Alpha saved over");
    auto launch = drive.start("\r");
    ASSERT_EQ(launch.result.exit_status, 0) << launch.result.errors;
    drive.put("ZZT/TOWN.ZZT", town_after);
    drive.put("ZZT/ALPHA.SAV", alpha_after);

    const fs::path saves_zip = drive.find("KARVO/SAVES.ZIP");
    const fs::path pkzip = drive.find("PKWARE/PKZIP.EXE");
    if (c.disk_full) {
      fs::rename(pkzip, drive.work() / "pkzip");
      test_support::write_file(pkzip, "#!/bin/sh\necho 'PKZIP: (E) Could not write SAVES.ZIP: No space left on device'\n"
                                      "exit 1\n");
      fs::permissions(pkzip, fs::perms::owner_all);
    } else {
      // A file DOS can reach but not write (a link that leads off the drive).
      fs::rename(saves_zip, drive.work() / "saves.zip");
      fs::create_symlink(drive.work() / "saves.zip", saves_zip);
    }
    auto failed = drive.start(" q");
    EXPECT_NE(failed.result.exit_status, 0);
    EXPECT_FALSE(reached_menu(failed));
    ASSERT_FALSE(failed.screens.empty());
    const auto& told = waiting_at(failed, "Push a key...");
    EXPECT_TRUE(shows_in_order(told, {"The last game could not be packed back. Still in the ZZT directory:",
                                      c.disk_full ? "TOWN.ZZT SG0003.SAV" : "SG0003.SAV"}));
    EXPECT_TRUE(asked_anything(failed, c.why));
    EXPECT_TRUE(drive.has("KARVO/CLEANUP"));

    if (c.disk_full) {
      fs::remove(pkzip);
      fs::rename(drive.work() / "pkzip", pkzip);
    } else {
      fs::remove(saves_zip);
      fs::rename(drive.work() / "saves.zip", saves_zip);
    }
    auto next = drive.start("  q");
    ASSERT_EQ(next.result.exit_status, 0) << next.result.errors;
    EXPECT_TRUE(reached_menu(next));
    EXPECT_FALSE(drive.has("KARVO/CLEANUP"));
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0003.SAV"), alpha_after);
    EXPECT_EQ(drive.member("WORLD.ZIP", "TOWN.ZZT"), town_after);
    EXPECT_EQ(drive.get("KARVO/SAVES"), saves_before);
    EXPECT_EQ(drive.get("KARVO/LASTSG"), " 4 \r\n");
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.CFG", "ZZT.EXE"}));
  }
}

}  // namespace
