// New saved-game detection: saved games found in the ZZT directory are tied
// to their world by their header name, numbered from the counter, indexed,
// renamed to their ids and packed; bad ones stop the program with advice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/menu/kit_drive.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace {

using namespace menu_kit;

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

// A file named by an indexed id is packed under that id only when the
// archive lacks the member (an earlier start renamed it and stopped before
// packing); otherwise it is a saved game of its own, named "SG0003".
TEST(SavedGameDetectionTest, AFileNamedByAnIdReplacesNoArchivedSavedGame) {
  struct Case {
    const char* what;
    bool archived;  // SAVES.ZIP holds SG0003.SAV
  };
  const Case cases[] = {{"an older copy of an archived saved game", true},
                        {"renamed but not packed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("KARVO/LASTSG", " 7 \r\n");
    drive.put("KARVO/SAVES", kit_saves + "TOWN\r\nSG0003\r\nGAME\r\n");
    const std::string game = saved_game("TOWN", "newer board");
    if (c.archived) drive.archive("SAVES.ZIP", {{"SG0003.SAV", game}});
    const std::string copy = saved_game("TOWN", "older board");
    drive.put("ZZT/SG0003.SAV", copy);
    auto run = drive.start(c.archived ? "xq" : "q");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
    EXPECT_FALSE(drive.has("KARVO/SG0003.SAV"));  // nothing left of the look into the archive
    if (c.archived) {
      EXPECT_EQ(drive.member("SAVES.ZIP", "SG0003.SAV"), game);
      EXPECT_EQ(drive.member("SAVES.ZIP", "SG0007.SAV"), copy);
      EXPECT_EQ(drive.get("KARVO/SAVES"), kit_saves + "TOWN\r\nSG0003\r\nGAME\r\nTOWN\r\nSG0007\r\nSG0003\r\n");
      EXPECT_EQ(drive.get("KARVO/LASTSG"), " 8 \r\n");
    } else {
      EXPECT_EQ(drive.member("SAVES.ZIP", "SG0003.SAV"), copy);
      EXPECT_EQ(drive.get("KARVO/SAVES"), kit_saves + "TOWN\r\nSG0003\r\nGAME\r\n");
      EXPECT_EQ(drive.get("KARVO/LASTSG"), " 7 \r\n");
    }
  }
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
    std::vector<std::string> warning;  // empty: none
  };
  const Case cases[] = {
      // The exclusion list names MINE; the comparison ignores case.
      {"excluded world", "MYGAME.SAV", "Mine", {}},
      // Same savegame name and world name as the kit's record, in a file the
      // player named so: which one is meant is the player's to say.
      {"duplicate", "SAVED.SAV", "WELCOME",
       {"Warning! Duplicate savegame file found:SAVED",
        "If it is another saved game, rename C:\\ZZT\\SAVED.SAV and run Karvo again."}},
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
      std::vector<std::string> expected = c.warning;
      expected.push_back("Push a key...");
      EXPECT_TRUE(shows_in_order(waiting_at(run, "Push a key..."), expected));
    } else {
      for (const auto& screen : run.screens) EXPECT_FALSE(shows(screen, "Push a key..."));
    }
  }
}

// A saved game that records the name a listed world's header held before
// its repair (the game's own world list played the world before the menu
// indexed it) is filed under that world, with a line saying so. A name the
// log gives two listed worlds, or none, is filed as it is recorded.
TEST(SavedGameDetectionTest, ASavedGameOfAWorldsNameBeforeItsRepairIsFiledUnderThatWorld) {
  Drive drive;
  drive.put("KARVO/WORLDS", "A\r\nB\r\nTOUR30\r\nWELCOME\r\n");
  drive.put("KARVO/MODNAMES", "Tour\r\nTOUR30\r\nTWICE\r\nA\r\nTWICE\r\nB\r\nOLD\r\nREMOVED\r\n");
  drive.put("ZZT/G.SAV", saved_game("OLD"));
  drive.put("ZZT/TOURA.SAV", saved_game("Tour"));
  drive.put("ZZT/X.SAV", saved_game("TWICE"));
  auto run = drive.start("aq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/SAVES"),
            kit_saves + "OLD\r\nSG0001\r\nG\r\nTOUR30\r\nSG0002\r\nTOURA\r\nTWICE\r\nSG0003\r\nX\r\n");
  EXPECT_TRUE(shows_in_order(waiting_at(run, "Push a key..."),
                             {"0002", "Saved game TOURA.SAV is filed under TOUR30:",
                              "it records Tour, the name TOUR30 had before its header was repaired.", "0003",
                              "New saved games found!"}));
  EXPECT_EQ(drive.get("KARVO/MODNAMES"), "Tour\r\nTOUR30\r\nTWICE\r\nA\r\nTWICE\r\nB\r\nOLD\r\nREMOVED\r\n");
}

// A file whose DOS name nobody chose (a short name for a long host name, or
// a host name in other letters than capitals) and that the index holds for
// its world already is a saved game of its own: it comes in under the next
// free savegame name of that form, and the indexed one keeps its bytes.
TEST(SavedGameDetectionTest, AMadeUpNameThatCollidesBringsTheSavedGameInUnderTheNextFreeName) {
  struct Case {
    const char* what;
    std::string records;    // beside the kit's; SG0003 is archived
    std::string host_name;  // the new file
    std::string recorded;   // its world
    std::string given;      // the savegame name it comes in under
  };
  const Case cases[] = {
      // old save one.sav was packed as OLDSAV~1; with it gone DOS shows
      // old save two.sav as OLDSAV~1 too.
      {"a second long name of one form", "TOWN\r\nSG0003\r\nOLDSAV~1\r\n", "old save two.sav", "TOWN", "OLDSAV~2"},
      // Past the savegame names of every world.
      {"the next name no record has", "TOWN\r\nSG0003\r\nOLDSAV~1\r\nCITY\r\nSG0002\r\nOLDSAV~2\r\n",
       "old save two.sav", "TOWN", "OLDSAV~3"},
      // The kit's record is WELCOME / SG0000 / SAVED.
      {"a case variant", "", "Saved.sav", "WELCOME", "SAVED~1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("KARVO/LASTSG", " 4 \r\n");
    const std::string saves = kit_saves + c.records;
    drive.put("KARVO/SAVES", saves);
    const std::string indexed = saved_game(c.recorded, "Indexed");
    drive.archive("SAVES.ZIP", {{"SG0003.SAV", indexed}});
    const std::string kit_saved_game = drive.member("SAVES.ZIP", "SG0000.SAV");
    const std::string added = saved_game(c.recorded, "Saved later");
    drive.put("ZZT/" + c.host_name, added);
    auto run = drive.start("xq");  // new saved games found, then quit
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_EQ(drive.get("KARVO/SAVES"), saves + c.recorded + "\r\nSG0004\r\n" + c.given + "\r\n");
    EXPECT_EQ(drive.get("KARVO/LASTSG"), " 5 \r\n");
    EXPECT_EQ(drive.members("SAVES.ZIP"), (std::vector<std::string>{"SG0000.SAV", "SG0003.SAV", "SG0004.SAV"}));
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0000.SAV"), kit_saved_game);
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0003.SAV"), indexed);
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0004.SAV"), added);
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
  }
}

// A saved game is given an id that no file of the ZZT directory and no
// record carries: the rename to it never meets a file, and the packing
// never replaces an archived saved game.
TEST(SavedGameDetectionTest, ANewSavedGameGetsAnIdThatNothingCarries) {
  struct Case {
    const char* what;
    std::string records;  // beside the kit's
    std::string file;     // the new saved game
  };
  const Case cases[] = {
      // Saved in the game as SG0009 while the counter is 9.
      {"a game saved under the next id", "", "SG0009"},
      // A record holds SG0009 (the counter was set back by hand).
      {"an id a record holds", "CITY\r\nSG0009\r\nKEPT\r\n", "MYGAME"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("KARVO/LASTSG", " 9 \r\n");
    const std::string saves = kit_saves + c.records;
    drive.put("KARVO/SAVES", saves);
    const std::string kept = saved_game("CITY", "Kept");
    if (!c.records.empty()) drive.archive("SAVES.ZIP", {{"SG0009.SAV", kept}});
    const std::string game = saved_game("TOWN");
    drive.put("ZZT/" + c.file + ".SAV", game);
    auto run = drive.start("xq");  // new saved games found, then quit
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_EQ(drive.get("KARVO/SAVES"), saves + "TOWN\r\nSG0010\r\n" + c.file + "\r\n");
    EXPECT_EQ(drive.get("KARVO/LASTSG"), " 11 \r\n");
    EXPECT_EQ(drive.get("KARVO/SAVZIP"), "sg0010.sav\r\n");
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0010.SAV"), game);
    if (!c.records.empty()) {
      EXPECT_EQ(drive.member("SAVES.ZIP", "SG0009.SAV"), kept);
    }
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
    // The next start has nothing to warn about: "q" quits at once.
    auto next = drive.start("q");
    EXPECT_EQ(next.result.exit_status, 0) << next.result.errors;
  }
}

// A saved-game file that cannot be read whole is passed over with a warning
// that names it and says what to do; every other new saved game is indexed
// and packed and the menu is reached.
TEST(SavedGameDetectionTest, ASavedGameFileThatCannotBeReadIsPassedOverWithAWarning) {
  enum class Kind { dangling_link, link_loop, fifo, unreadable };
  struct Case {
    const char* what;
    Kind kind;
    std::string why;
  };
  const Case cases[] = {
      {"a link to nothing", Kind::dangling_link, "It cannot be read (File not found)."},
      {"a link loop", Kind::link_loop, "It cannot be read (Path/File access error)."},
      {"a FIFO", Kind::fifo, "It cannot be read (Path/File access error)."},
      // Left by `sudo dosbox`: another user's, mode 0600.
      {"another user's file", Kind::unreadable, "It cannot be read (Permission denied)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    const std::string agood = saved_game("TOWN", "A");
    const std::string zgood = saved_game("TOWN", "Z");
    drive.put("ZZT/AGOOD.SAV", agood);
    drive.put("ZZT/ZGOOD.SAV", zgood);
    const fs::path bad = drive.root() / "ZZT" / "BAD.SAV";
    const std::string bad_bytes = saved_game("TOWN", "Another user's");
    switch (c.kind) {
      case Kind::dangling_link: fs::create_symlink("NOWHERE.SAV", bad); break;
      case Kind::link_loop: fs::create_symlink("BAD.SAV", bad); break;
      case Kind::fifo: ASSERT_EQ(::mkfifo(bad.c_str(), 0644), 0); break;
      case Kind::unreadable:
        // Without setpriv a test run as root cannot make a file it may not read.
        if (!can_start_as_another_user()) continue;
        open_to_every_user(drive);
        drive.put("ZZT/BAD.SAV", bad_bytes);
        fs::permissions(bad, ::geteuid() == 0 ? fs::perms(0600) : fs::perms::none);
        break;
    }
    // The warning's key, "New saved games found!", then quit.
    auto run = c.kind == Kind::unreadable ? start_as_another_user(drive, "xxq") : drive.start("xxq");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_EQ(drive.get("KARVO/SAVES"), kit_saves + "TOWN\r\nSG0001\r\nAGOOD\r\nTOWN\r\nSG0002\r\nZGOOD\r\n");
    EXPECT_EQ(drive.get("KARVO/LASTSG"), " 3 \r\n");
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0001.SAV"), agood);
    EXPECT_EQ(drive.member("SAVES.ZIP", "SG0002.SAV"), zgood);
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"BAD.SAV", "ZZT.EXE"}));
    if (c.kind == Kind::unreadable) {
      fs::permissions(bad, fs::perms::owner_read, fs::perm_options::add);
      EXPECT_EQ(test_support::read_file(bad), bad_bytes);
    } else {
      EXPECT_EQ(fs::symlink_status(bad).type(), c.kind == Kind::fifo ? fs::file_type::fifo : fs::file_type::symlink);
    }
    EXPECT_TRUE(shows_in_order(waiting_at(run, "Push a key..."),
                               {"Warning! Saved game file not read:BAD.SAV", c.why,
                                "Make it readable or move it out of C:\\ZZT, and run Karvo again.", "Push a key..."}));
    EXPECT_TRUE(std::any_of(run.screens.begin(), run.screens.end(), [](const auto& screen) {
      return shows(screen, trimmed(menu_test::help_line));
    }));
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
