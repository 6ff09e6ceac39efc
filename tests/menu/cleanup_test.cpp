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

#include "tests/menu/kit_drive.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace {

using namespace menu_kit;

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
    bool launched_alone;      // TOWN was launched without saved games
  };
  const Case cases[] = {
      {"a normal game: the changed saved game is packed under its id", false, false},
      {"a game that deleted the saved game: the archive keeps the older copy", true, false},
      // Empty lists: no rename; the first packing's only name is left out.
      {"a world launched without saved games", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorldOutDrive drive;
    if (c.saved_game_deleted || c.launched_alone) fs::remove(drive.root() / "ZZT/MYGAME.SAV");
    if (c.launched_alone) {
      drive.put("KARVO/CLEANUP", "TOWN.ZZT\r\n");
      drive.put("KARVO/FOREXT", "");
      drive.put("KARVO/REALNAME", "");
      fs::rename(drive.root() / "ZZT/OTHER.HMB", drive.root() / "ZZT/OTHER.SAV");
    }
    auto run = drive.start("q");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_FALSE(drive.has("KARVO/CLEANUP"));
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"OTHER.SAV", "ZZT.CFG", "ZZT.EXE"}));
    EXPECT_EQ(drive.get("ZZT/OTHER.SAV"), drive.other);
    EXPECT_EQ(drive.member("WORLD.ZIP", "TOWN.ZZT"), drive.town_after);
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0012.SAV"),
              c.saved_game_deleted || c.launched_alone ? drive.mygame_before : drive.mygame_after);
    // Nothing of the launched world was taken for new: index and counter stay.
    EXPECT_EQ(drive.get("KARVO/SAVES"), "WELCOME\r\nSG0000\r\nSAVED\r\nTOWN\r\nSG0012\r\nMYGAME\r\n");
    EXPECT_EQ(drive.get("KARVO/WORLDS"), "TOWN\r\nWELCOME\r\n");
    EXPECT_EQ(drive.get("KARVO/LASTSG"), " 13 \r\n");
    // The lists stay until the next launch replaces them.
    EXPECT_EQ(drive.get("KARVO/FOREXT"), c.launched_alone ? "" : "SG0012.SAV\r\n");
    std::vector<std::string> commands = {
        "C:\\ZZT|ren MYGAME.SAV SG0012.SAV",
        "C:\\ZZT|C:\\PKWARE\\pkzip C:\\KARVO\\saves @C:\\KARVO\\cleanup -m -x*.zzt -ex",
        "C:\\ZZT|C:\\PKWARE\\pkzip C:\\KARVO\\world @C:\\KARVO\\cleanup -m -x*.sav -ex",
        "C:\\ZZT|ren *.hmb *.sav",
        "C:\\KARVO|dir C:\\ZZT /b /-p >C:\\KARVO\\zztlist",
    };
    if (c.launched_alone) commands.erase(commands.begin());
    EXPECT_EQ(drive.commands(), commands);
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

// A marker whose record is not whole (a launch cut as it wrote it, a file
// emptied, cut or edited by hand) no longer stops every start: the record
// is made again from the world the marker or the mark of a complete launch
// names and the saves index, the clean-up packs back, one line says so, and
// the menu comes. A marker that names no world gives back what was set aside.
TEST(CleanupTest, AMarkerWithoutItsWholeRecordIsCleanedUpAndTheMenuReached) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // put over the world-out drive ("" removes)
    bool world_named;
  };
  const Case cases[] = {
      {"forext missing", {{"KARVO/FOREXT", ""}}, true},
      {"realname missing, forext cut", {{"KARVO/REALNAME", ""}, {"KARVO/FOREXT", "SG00"}}, true},
      {"the marker cut in its second line", {{"KARVO/CLEANUP", "TOWN.ZZT\r\nSG00"}}, true},
      {"the marker names a path", {{"KARVO/CLEANUP", "..\\KARVO\\WORLDS\r\nSG0012.SAV\r\n"}, {"KARVO/PLAYED", "TOWN.ZZT\r\n"}}, true},
      {"an empty marker after a whole launch", {{"KARVO/CLEANUP", "-"}, {"KARVO/PLAYED", "TOWN.ZZT\r\n"}}, true},
      {"an empty marker, nothing launched", {{"KARVO/CLEANUP", "-"}, {"KARVO/FOREXT", ""}, {"KARVO/REALNAME", ""},
                                             {"ZZT/TOWN.ZZT", ""}, {"ZZT/MYGAME.SAV", ""}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorldOutDrive drive;
    for (const auto& [file, bytes] : c.files) {
      if (bytes.empty()) {
        fs::remove(drive.root() / file);
      } else {
        drive.put(file, bytes == "-" ? "" : bytes);
      }
    }
    drive.put("KARVO/SETASIDE", "OTHER.SAV\r\nOTHER.HMB\r\n");
    auto run = drive.start(" q");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
    ASSERT_FALSE(run.screens.empty());
    EXPECT_TRUE(std::any_of(run.screens.begin(), run.screens.end(), [](const auto& screen) {
      return screen.text.at(0).find("ENTER-Play,Q-Quit") != std::string::npos;
    })) << "the menu was not reached";
    bool told = false;
    for (const auto& screen : run.screens) {
      told = told || shows(screen, c.world_named
                                       ? "The last launch's record was cut short; it was made anew from the saves index."
                                       : "The last launch's record names no world: only the files set aside go back.");
    }
    EXPECT_TRUE(told);
    EXPECT_FALSE(drive.has("KARVO/CLEANUP"));
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"OTHER.SAV", "ZZT.CFG", "ZZT.EXE"}));
    EXPECT_EQ(drive.get("ZZT/OTHER.SAV"), drive.other);
    EXPECT_EQ(drive.member("WORLD.ZIP", "TOWN.ZZT"), c.world_named ? drive.town_after : drive.town_before);
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0012.SAV"), c.world_named ? drive.mygame_after : drive.mygame_before);
    EXPECT_EQ(drive.get("KARVO/SAVES"), "WELCOME\r\nSG0000\r\nSAVED\r\nTOWN\r\nSG0012\r\nMYGAME\r\n");
    EXPECT_EQ(drive.get("KARVO/WORLDS"), "TOWN\r\nWELCOME\r\n");
  }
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

  // Menu: ENTER. Game: S, the name NEWONE, ENTER, Q. Menu again: a key for
  // the new saved game, then Q.
  auto result =
      drive.run(drive.root() / "COMMAND.COM", {"/C", "karvo"}, "\rSNEWONE\rQxq", drive.root() / "KARVO")
          .result;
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

// QUEST1 is stored as SG0001; during the game the player saves a new game
// and calls it SG0001. The clean-up files QUEST1 under SG0001 with its own
// bytes and leaves the new game to detection, which indexes it as "SG0001";
// later launches and clean-ups keep both apart whatever the index order.
TEST(CleanupTest, AGameSavedUnderAnIdOfItsWorldIsNotFiledAsTheOlderSavedGame) {
  Drive drive;
  const std::string quest_before = saved_game("TOWN", "Quest before");
  const std::string quest_after = saved_game("TOWN", "Quest after the game");
  const std::string new_game = saved_game("TOWN", "Saved as SG0001");
  const std::string quest_record = "TOWN\r\nSG0001\r\nQUEST1\r\n";
  const std::string new_record = "TOWN\r\nSG0005\r\nSG0001\r\n";
  drive.put("KARVO/WORLDS", "TOWN\r\nWELCOME\r\n");
  drive.put("KARVO/SAVES", "WELCOME\r\nSG0000\r\nSAVED\r\n" + quest_record);
  drive.put("KARVO/LASTSG", " 5 \r\n");
  drive.archive("WORLD.ZIP", {{"TOWN.ZZT", world_file("TOWN")}});
  drive.archive("SAVES.ZIP", {{"SG0001.SAV", quest_before}});
  drive.put("KARVO/CLEANUP", "TOWN.ZZT\r\nSG0001.SAV\r\n");
  drive.put("KARVO/FOREXT", "SG0001.SAV\r\n");
  drive.put("KARVO/REALNAME", "QUEST1.SAV\r\n");
  drive.put("ZZT/TOWN.ZZT", world_file("TOWN"));
  drive.put("ZZT/QUEST1.SAV", quest_after);
  drive.put("ZZT/SG0001.SAV", new_game);

  auto run = drive.start("xq");  // "New saved games found!", then quit
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  auto filed_apart = [&](const std::string& saves) {
    EXPECT_EQ(drive.get("KARVO/SAVES"), saves);
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0001.SAV"), quest_after);
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0005.SAV"), new_game);
    auto files = drive.files("ZZT");
    files.erase(std::remove(files.begin(), files.end(), "ZZT.CFG"), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"ZZT.EXE"}));
  };
  filed_apart("WELCOME\r\nSG0000\r\nSAVED\r\n" + quest_record + new_record);

  // Launched and cleaned up again, with the records in either order: each
  // saved game comes out under its own name and goes back under its own id.
  for (const std::string& records : {quest_record + new_record, new_record + quest_record}) {
    const std::string saves = "WELCOME\r\nSG0000\r\nSAVED\r\n" + records;
    drive.put("KARVO/SAVES", saves);
    run = drive.start("\r");  // ENTER on TOWN
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
    EXPECT_EQ(drive.get("ZZT/QUEST1.SAV"), quest_after);
    EXPECT_EQ(drive.get("ZZT/SG0001.SAV"), new_game);
    EXPECT_FALSE(drive.has("ZZT/SG0005.SAV"));
    run = drive.start("q");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
    filed_apart(saves);
  }
}

// The launch of TOWN with QUEST1 (SG0001) and a game saved as "SG0001"
// (SG0005) was cut off between its renames: QUEST1 has its name, while the
// other still waits under its temporary name. The clean-up files each under
// its own id and leaves nothing behind in the ZZT directory.
TEST(CleanupTest, ASavedGameLeftWaitingByACutOffLaunchGoesBackUnderItsId) {
  Drive drive;
  const std::string quest = saved_game("TOWN", "Quest");
  const std::string new_game = saved_game("TOWN", "Saved as SG0001");
  const std::string saves = "WELCOME\r\nSG0000\r\nSAVED\r\nTOWN\r\nSG0001\r\nQUEST1\r\nTOWN\r\nSG0005\r\nSG0001\r\n";
  drive.put("KARVO/WORLDS", "TOWN\r\nWELCOME\r\n");
  drive.put("KARVO/SAVES", saves);
  drive.put("KARVO/LASTSG", " 6 \r\n");
  drive.archive("WORLD.ZIP", {{"TOWN.ZZT", world_file("TOWN")}});
  // The archive holds the copies from before the game.
  drive.archive("SAVES.ZIP", {{"SG0001.SAV", saved_game("TOWN", "Quest before")},
                              {"SG0005.SAV", saved_game("TOWN", "Before")}});
  drive.put("KARVO/CLEANUP", "TOWN.ZZT\r\nSG0001.SAV\r\nSG0005.SAV\r\n");
  drive.put("KARVO/FOREXT", "SG0001.SAV\r\nSG0005.SAV\r\n");
  drive.put("KARVO/REALNAME", "QUEST1.SAV\r\nSG0001.SAV\r\n");
  drive.put("ZZT/TOWN.ZZT", world_file("TOWN"));
  drive.put("ZZT/QUEST1.SAV", quest);
  drive.put("ZZT/SG0005.$$$", new_game);

  auto run = drive.start("q");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_FALSE(drive.has("KARVO/CLEANUP"));
  EXPECT_EQ(drive.get("KARVO/SAVES"), saves);
  EXPECT_EQ(drive.member("SAVES.ZIP", "SG0001.SAV"), quest);
  EXPECT_EQ(drive.member("SAVES.ZIP", "SG0005.SAV"), new_game);
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
}

}  // namespace

namespace {

using namespace menu_kit;

// The set-aside record is read as data: a pair whose name is no plain file
// name of the ZZT directory (a path, a device), or whose set-aside name is
// not of the form a set-aside gives, is passed over with a warning that
// names it; the record's other pairs are given back as before.
TEST(CleanupTest, TheSetAsideRecordNamesOnlyFilesOfTheZztDirectory) {
  Drive drive;
  const std::string notes = "The player's notes\r\n";
  drive.put("KARVO/EXCLUDE", "MINE\r\n");
  drive.put("ZZT/GOOD.HMB", saved_game("MINE"));
  drive.put("ZZT/NOTES.HMB", notes);
  drive.put("ZZT/PWN.HMB", notes);
  drive.put("ZZT/LPT1.HMB", notes);
  const std::string worlds = drive.get("KARVO/WORLDS");
  drive.put("KARVO/SETASIDE",
            "WORLDS\r\n..\\KARVO\\WORLDS\r\n"   // would move the world list into the ZZT directory
            "..\\..\\..\\PWN\r\nPWN.HMB\r\n"    // would climb to the drive's root
            "CON\r\nNOTES.HMB\r\n"              // a device
            "LPT1.SAV\r\nLPT1.HMB\r\n"
            "GOOD.SAV\r\nGOOD.HMB\r\n"          // the one a set-aside made
            "NOTES.SAV\r\nOTHER.HMB\r\n");      // not the set-aside name NOTES.SAV gets
  auto run = drive.start(" q");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  ASSERT_FALSE(run.screens.empty());
  EXPECT_TRUE(shows_in_order(run.screens.front(),
                             {"Warning! Passed over in the set-aside record (no file of the ZZT directory):",
                              "WORLDS set aside as ..\\KARVO\\WORLDS", "..\\..\\..\\PWN set aside as PWN.HMB",
                              "CON set aside as NOTES.HMB", "LPT1.SAV set aside as LPT1.HMB",
                              "NOTES.SAV set aside as OTHER.HMB", "Push a key..."}));
  EXPECT_EQ(drive.get("KARVO/WORLDS"), worlds);
  EXPECT_EQ(drive.get("ZZT/GOOD.SAV"), saved_game("MINE"));
  for (const std::string file : {"NOTES.HMB", "PWN.HMB", "LPT1.HMB"}) EXPECT_EQ(drive.get("ZZT/" + file), notes) << file;
  for (const std::string file : {"ZZT/WORLDS", "PWN", "ZZT/CON", "ZZT/LPT1.SAV", "ZZT/NOTES.SAV", "ZZT/GOOD.HMB"})
    EXPECT_FALSE(drive.has(file)) << file;
  EXPECT_EQ(drive.get("KARVO/SETASIDE"), "");
}

}  // namespace
