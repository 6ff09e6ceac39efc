// New world detection: world files copied into the ZZT directory are added
// to the world list, their header name made their file name, the list sorted
// and the files packed; excluded worlds and duplicates stay where they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "tests/menu/kit_drive.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace {

using namespace menu_kit;

// A saved game that duplicates the kit's index record (WELCOME, SAVED): its
// warning waits for a key after world detection, so that the screen of
// world detection can be looked at before the menu replaces it.
void add_pause_after_world_detection(const Drive& drive) {
  drive.put("ZZT/SAVED.SAV", saved_game("WELCOME"));
}

TEST(WorldDetectionTest, NewWorldIsIndexedAndItsHeaderNameRepairedWhenItDiffers) {
  struct Case {
    const char* what;
    std::string host_name;  // as the user copied it in
    std::string header;     // the header's world name
    bool repaired;
    std::string index_row;  // the indexing line of the screen
  };
  const Case cases[] = {
      // A header name that is not the file name is repaired and logged.
      {"other name", "town.zzt", "Town Hall", true, "=-TOWN-====Town Hall         9"},
      // Equal apart from case: nothing to repair.
      {"same name in small letters", "TOWN.ZZT", "town", false, "=-TOWN-====town              4"},
      // An empty header name is repaired too.
      {"empty name", "TOWN.ZZT", "", true, "=-TOWN-====    0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    const std::string original = world_file(c.header);
    drive.put("ZZT/" + c.host_name, original);
    // Debug mode: keys for "New ZZT games found!" and the pause after packing.
    auto run = drive.start("abq", /*debug=*/true);
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_EQ(drive.get("KARVO/WORLDS"), "TOWN\r\nWELCOME\r\n");
    EXPECT_EQ(drive.get("KARVO/ZZTZIP"), "TOWN.ZZT\r\n");
    EXPECT_EQ(drive.get("KARVO/TEMP"), "TOWN\r\n");
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
    EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"TOWN.ZZT", "WELCOME.ZZT"}));

    // Only positions 30 to 30 + 4 change; an old name's tail stays behind.
    std::string expected = original;
    if (c.repaired) {
      expected[29] = 4;
      if (expected.size() >= 34) expected.replace(30, 4, "TOWN");
    }
    EXPECT_EQ(drive.member("WORLD.ZIP", "TOWN.ZZT"), expected);
    if (c.repaired) {
      EXPECT_EQ(drive.get("KARVO/MODNAMES"), c.header + "\r\nTOWN\r\n");
    } else {
      EXPECT_FALSE(drive.has("KARVO/MODNAMES"));
    }

    const auto& packed = waiting_at(run, "Press a key...");
    std::vector<std::string> expected_rows = {"Reading ZZT directory...", "Auto-detecting new files...",
                                              "Looking for new ZZT games...", ".New ZZT games found!",
                                              "Push a key...", "Indexing new games...", c.index_row};
    if (c.repaired) expected_rows.push_back("Repairing ZZT world...");
    for (const char* row : {"Sorting games...", "Sorting...", "Compressing games...",
                            "C:\\PKWARE\\pkzip C:\\KARVO\\world @C:\\KARVO\\zztzip -m -ex", "Press a key..."}) {
      expected_rows.push_back(row);
    }
    EXPECT_TRUE(shows_in_order(packed, expected_rows));
  }
}

// The game names a world's high-score file after the name in its header:
// when the repair renames TOUR to TOUR30, TOUR.HI is copied to TOUR30.HI
// (a TOUR30.HI already there is kept), with a line saying so. High-score
// files stay in the ZZT directory, unpacked.
TEST(WorldDetectionTest, HighScoresFollowTheirWorldThroughTheRepair) {
  struct Case {
    const char* what;
    bool new_scores_there;
  };
  for (const Case& c : {Case{"copied", false}, Case{"kept", true}}) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("ZZT/TOUR30.ZZT", world_file("TOUR"));
    drive.put("ZZT/tour.hi", "scores of TOUR");
    drive.put("ZZT/OTHER.HI", "scores of OTHER");
    if (c.new_scores_there) drive.put("ZZT/TOUR30.HI", "scores of TOUR30");
    // Debug mode: keys for "New ZZT games found!" and the pause after packing.
    auto run = drive.start("abq", /*debug=*/true);
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_EQ(drive.get("ZZT/tour.hi"), "scores of TOUR");
    EXPECT_EQ(drive.get("ZZT/TOUR30.HI"), c.new_scores_there ? "scores of TOUR30" : "scores of TOUR");
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"OTHER.HI", "TOUR30.HI", "ZZT.EXE", "tour.hi"}));
    EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"TOUR30.ZZT", "WELCOME.ZZT"}));
    EXPECT_EQ(shows(waiting_at(run, "Press a key..."), "Copying the high scores TOUR.HI to TOUR30.HI..."),
              !c.new_scores_there);
  }
}

// Worlds downloaded today carry long host names; they are found under their
// short names, indexed, repaired and packed like any world.
TEST(WorldDetectionTest, LongHostNamesAreIndexedUnderTheirShortNames) {
  Drive drive;
  const std::string castle = world_file("Castle Weavia");
  drive.put("ZZT/castleweavia21.zzt", castle);
  drive.put("ZZT/my world.zzt", world_file("MYWORL~1"));
  auto run = drive.start("xq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/WORLDS"), "CASTLE~1\r\nMYWORL~1\r\nWELCOME\r\n");
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
  EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"CASTLE~1.ZZT", "MYWORL~1.ZZT", "WELCOME.ZZT"}));
  std::string repaired = castle;
  repaired[29] = 8;
  repaired.replace(30, 8, "CASTLE~1");
  EXPECT_EQ(drive.member("WORLD.ZIP", "CASTLE~1.ZZT"), repaired);
  EXPECT_EQ(drive.get("KARVO/MODNAMES"), "Castle Weavia\r\nCASTLE~1\r\n");
}

TEST(WorldDetectionTest, DirectoriesAndLinksOffTheDriveAreNoWorldsAndKeepNoneOut) {
  Drive drive;
  test_support::TempDir elsewhere;  // off the drive
  const std::string outside = world_file("Outside");
  test_support::write_file(elsewhere.path() / "out.zzt", outside);
  fs::create_symlink(elsewhere.path() / "out.zzt", drive.root() / "ZZT" / "OUT.ZZT");
  fs::create_symlink(elsewhere.path() / "out.zzt", drive.root() / "ZZT" / "OUT.SAV");
  fs::create_directories(drive.root() / "ZZT" / "X.ZZT");
  fs::create_directories(drive.root() / "ZZT" / "Y.SAV");
  drive.put("ZZT/NEWW.ZZT", world_file("NEWW"));
  auto run = drive.start("xq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/WORLDS"), "NEWW\r\nWELCOME\r\n");
  EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"NEWW.ZZT", "WELCOME.ZZT"}));
  EXPECT_EQ(drive.get("KARVO/SAVES"), "WELCOME\r\nSG0000\r\nSAVED\r\n");
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"OUT.SAV", "OUT.ZZT", "X.ZZT", "Y.SAV", "ZZT.EXE"}));
  EXPECT_FALSE(drive.has("KARVO/MODNAMES"));
  EXPECT_EQ(test_support::read_file(elsewhere.path() / "out.zzt"), outside);
  // One dot, for NEWW.ZZT alone.
  EXPECT_TRUE(shows_in_order(waiting_at(run, "Push a key..."), {".New ZZT games found!"}));

  // The next start has nothing to warn about: "q" quits at once.
  auto next = drive.start("q");
  EXPECT_EQ(next.result.exit_status, 0) << next.result.errors;
}

TEST(WorldDetectionTest, NamesTheArchiverWouldTakeAsAListOrAnOptionAreNotIndexed) {
  Drive drive;
  drive.put("ZZT/@X.ZZT", world_file("@X"));
  drive.put("ZZT/-D.ZZT", world_file("-D"));
  drive.put("ZZT/NEWW.ZZT", world_file("NEWW"));
  // A key for each warning, one for "New ZZT games found!", then quit.
  auto run = drive.start("xxxq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/WORLDS"), "NEWW\r\nWELCOME\r\n");
  EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"NEWW.ZZT", "WELCOME.ZZT"}));
  EXPECT_EQ(drive.get("ZZT/@X.ZZT"), world_file("@X"));
  EXPECT_EQ(drive.get("ZZT/-D.ZZT"), world_file("-D"));
  EXPECT_TRUE(shows_in_order(waiting_at(run, "Push a key...", 1),
                             {".Warning! World file not added:-D.ZZT",
                              "The archiver reads a name beginning with - as an option.",
                              "Rename the file and run Karvo again.", "Push a key...",
                              ".Warning! World file not added:@X.ZZT",
                              "The archiver reads a name beginning with @ as a list file.",
                              "Rename the file and run Karvo again.", "Push a key..."}));
}

TEST(WorldDetectionTest, ExcludedWorldsAndDuplicatesStayInTheZztDirectory) {
  struct Case {
    const char* what;
    std::string host_name;
    std::string exclude;
    std::string worlds;
    std::vector<std::string> warning;  // empty: no warning
  };
  const Case cases[] = {
      // The exclusion test ignores case: town excludes TOWN.ZZT.
      {"excluded", "town.zzt", "town\r\n", "WELCOME\r\n", {}},
      // A file the player named TOWN.ZZT beside the listed TOWN: which one
      // is meant is the player's to say.
      {"duplicate", "TOWN.ZZT", "NOTHING\r\n", "TOWN\r\nWELCOME\r\n",
       {".Warning! Duplicate file foundTOWN", "If it is another world, rename C:\\ZZT\\TOWN.ZZT and run Karvo again."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("KARVO/EXCLUDE", c.exclude);
    drive.put("KARVO/WORLDS", c.worlds);
    // The listed TOWN is in the archive: the file beside it is another one.
    const bool listed = c.worlds.find("TOWN") != std::string::npos;
    if (listed) drive.archive("WORLD.ZIP", {{"TOWN.ZZT", world_file("TOWN", "The listed one")}});
    const std::string town = world_file("Town Hall");
    drive.put("ZZT/" + c.host_name, town);
    add_pause_after_world_detection(drive);
    auto run = drive.start(c.warning.empty() ? "xq" : "xxq");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_EQ(drive.get("KARVO/WORLDS"), c.worlds);
    EXPECT_EQ(drive.get("ZZT/" + c.host_name), town);
    EXPECT_FALSE(drive.has("KARVO/ZZTZIP"));
    EXPECT_FALSE(drive.has("KARVO/TEMP"));
    EXPECT_FALSE(drive.has("KARVO/MODNAMES"));
    const std::vector<std::string> members =
        listed ? std::vector<std::string>{"TOWN.ZZT", "WELCOME.ZZT"} : std::vector<std::string>{"WELCOME.ZZT"};
    EXPECT_EQ(drive.members("WORLD.ZIP"), members);

    const auto& screen = waiting_at(run, "Push a key...", c.warning.empty() ? 0 : 1);
    if (c.warning.empty()) {
      EXPECT_TRUE(shows_in_order(screen, {".No new ZZT games were found.", "Looking for new save games..."}));
    } else {
      std::vector<std::string> expected = c.warning;
      for (const char* row : {"Push a key...", "No new ZZT games were found."}) expected.push_back(row);
      EXPECT_TRUE(shows_in_order(screen, expected));
    }
  }
}

TEST(WorldDetectionTest, ALowerCaseListEntryIsNoDuplicate) {
  Drive drive;
  drive.put("KARVO/WORLDS", "town\r\nWELCOME\r\n");
  drive.put("ZZT/TOWN.ZZT", world_file("TOWN"));
  auto run = drive.start("xq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  // Indexed a second time; the sort keeps equal lines in their order.
  EXPECT_EQ(drive.get("KARVO/WORLDS"), "town\r\nTOWN\r\nWELCOME\r\n");
}

TEST(WorldDetectionTest, WorldListIsSortedUnlessTheSortDirectoryIsNone) {
  struct Case {
    const char* what;
    std::string sort_directory;
    std::string worlds;   // afterwards
    std::string sorted;   // the scratch copy; empty when none is made
    std::string failure;  // the error report's code row, if the run fails
    std::vector<std::string> commands;  // after the listing: DIRECTORY|LINE
  };
  const std::string copy_out = "C:\\KARVO|copy worlds sorted>nul";
  const std::string sort = "C:\\DOS|sort <C:\\KARVO\\worlds>C:\\KARVO\\sorted";
  const std::string copy_back = "C:\\KARVO|copy sorted worlds /y>nul";
  const std::string pack = "C:\\ZZT|C:\\PKWARE\\pkzip C:\\KARVO\\world @C:\\KARVO\\zztzip -m -ex";
  const Case cases[] = {
      {"sorted by the sort program", "C:\\DOS", "ALPHA\r\nWELCOME\r\nZEBRA\r\n", "ALPHA\r\nWELCOME\r\nZEBRA\r\n", "",
       {copy_out, sort, copy_back, pack}},
      // The new entries stay at the end, in the order of the listing.
      {"NONE", "NONE", "WELCOME\r\nALPHA\r\nZEBRA\r\n", "", "", {pack}},
      // Only the word in capitals is NONE: this one is taken as a directory.
      {"none in small letters", "none", "WELCOME\r\nALPHA\r\nZEBRA\r\n", "WELCOME\r\nALPHA\r\nZEBRA\r\n",
       "Code: 76", {copy_out}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive(c.sort_directory);
    drive.put("ZZT/ZEBRA.ZZT", world_file("ZEBRA"));
    drive.put("ZZT/ALPHA.ZZT", world_file("ALPHA"));
    auto run = drive.start("xxq");  // new games found; fatal report or menu
    EXPECT_EQ(drive.get("KARVO/WORLDS"), c.worlds);
    // After the listing: the sort, as far as it got, then the packing.
    const auto ran = drive.commands();
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(std::vector<std::string>(ran.begin() + 1, ran.end()), c.commands);
    if (c.sorted.empty()) {
      EXPECT_FALSE(drive.has("KARVO/SORTED"));
    } else {
      EXPECT_EQ(drive.get("KARVO/SORTED"), c.sorted);
    }
    if (c.failure.empty()) {
      EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
      EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"ALPHA.ZZT", "WELCOME.ZZT", "ZEBRA.ZZT"}));
    } else {
      EXPECT_NE(run.result.exit_status, 0);
      ASSERT_FALSE(run.screens.empty());
      EXPECT_TRUE(shows_in_order(run.screens.back(), {"Sorting games...", "Sorting...", "--ERROR--", c.failure}));
    }
  }
}

// A world file as indexing leaves it: `name` in its header.
std::string with_header_name(std::string bytes, const std::string& name) {
  bytes[29] = static_cast<char>(name.size());
  bytes.replace(30, name.size(), name);
  return bytes;
}

// A file whose DOS name nobody chose (a short name for a long host name, or
// a host name in other letters than capitals) and that collides with a
// listed world is a new world all the same: it comes in under the next free
// name of that form, and the listed world keeps its archived bytes.
TEST(WorldDetectionTest, AMadeUpNameThatCollidesBringsTheWorldInUnderTheNextFreeName) {
  struct Case {
    const char* what;
    std::vector<std::string> listed;  // listed and archived before, beside WELCOME
    std::string exclude;
    std::string host_name;            // the new file
    std::string planted;              // a world file the player named, or empty
    std::string given;                // the name the new file comes in under
  };
  const Case cases[] = {
      // Castle Weavia 2.1.zzt was packed as CASTLE~1; with it gone DOS
      // shows the new file as CASTLE~1 too.
      {"a second long name of one form", {"CASTLE~1"}, "NOTHING", "Castle Weavia 3.zzt", "", "CASTLE~2"},
      // Past listed worlds, exclusions and files of the ZZT directory.
      {"the next name nothing has", {"CASTLE~1", "CASTLE~2"}, "CASTLE~3", "Castle Weavia 3.zzt", "CASTLE~4.ZZT",
       "CASTLE~5"},
      {"a case variant", {"TOWN"}, "NOTHING", "Town.Zzt", "", "TOWN~1"},
      {"small letters", {"TOWN"}, "NOTHING", "town.zzt", "", "TOWN~1"},
      {"eight letters", {"ADVENTUR"}, "NOTHING", "Adventur.zzt", "", "ADVENT~1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("KARVO/EXCLUDE", c.exclude + "\r\n");
    std::string worlds;
    std::vector<std::pair<std::string, std::string>> archived;
    for (const auto& name : c.listed) {
      worlds += name + "\r\n";
      archived.push_back({name + ".ZZT", world_file(name, "Old " + name)});
    }
    drive.put("KARVO/WORLDS", worlds + "WELCOME\r\n");
    drive.archive("WORLD.ZIP", archived);
    const std::string added = world_file("A new world");
    drive.put("ZZT/" + c.host_name, added);
    if (!c.planted.empty()) drive.put("ZZT/" + c.planted, world_file(c.planted.substr(0, c.planted.size() - 4)));
    auto run = drive.start("xq");  // new games found, then quit
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    std::vector<std::string> names = c.listed;
    names.push_back(c.given);
    names.push_back("WELCOME");
    if (!c.planted.empty()) names.push_back(c.planted.substr(0, c.planted.size() - 4));
    std::sort(names.begin(), names.end());
    std::string worlds_after;
    std::vector<std::string> members;
    for (const auto& name : names) {
      worlds_after += name + "\r\n";
      members.push_back(name + ".ZZT");
    }
    EXPECT_EQ(drive.get("KARVO/WORLDS"), worlds_after);
    EXPECT_EQ(drive.members("WORLD.ZIP"), members);
    for (const auto& [member, bytes] : archived) EXPECT_EQ(drive.member("WORLD.ZIP", member), bytes) << member;
    EXPECT_EQ(drive.member("WORLD.ZIP", c.given + ".ZZT"), with_header_name(added, c.given));
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
    for (const auto& screen : run.screens) {
      for (const auto& row : screen.text) EXPECT_EQ(row.find("Duplicate"), std::string::npos) << row;
    }
  }
}

// Indexing gives a file found under a made-up name that name on the host
// too: should the packing fail, the next start sees the listed world under
// the name the player would use and takes it for no new one.
TEST(WorldDetectionTest, AListedWorldLeftUnpackedKeepsItsNameAndIsNoNewWorld) {
  Drive drive;
  const std::string pkzip = drive.get("PKWARE/PKZIP.EXE");
  drive.remove("PKWARE/PKZIP.EXE");  // the packing fails
  const std::string castle = world_file("Castle Weavia");
  drive.put("ZZT/Castle Weavia 2.1.zzt", castle);
  auto first = drive.start("xq");
  ASSERT_EQ(first.result.exit_status, 0) << first.result.errors;
  EXPECT_EQ(drive.get("KARVO/WORLDS"), "CASTLE~1\r\nWELCOME\r\n");
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"CASTLE~1.ZZT", "ZZT.EXE"}));
  EXPECT_EQ(drive.get("ZZT/CASTLE~1.ZZT"), with_header_name(castle, "CASTLE~1"));

  // The archiver back: the next start finishes the indexing, packing the
  // listed world with its title kept, and warns of no duplicate.
  drive.put("PKWARE/PKZIP.EXE", pkzip);
  fs::permissions(drive.root() / "PKWARE/PKZIP.EXE", fs::perms::owner_all);
  auto second = drive.start("q");
  ASSERT_EQ(second.result.exit_status, 0) << second.result.errors;
  EXPECT_EQ(drive.get("KARVO/WORLDS"), "CASTLE~1\r\nWELCOME\r\n");
  EXPECT_EQ(drive.get("KARVO/DESC"), "WELCOME\r\nWelcome to Karvo\r\nCASTLE~1\r\nCastle Weavia 2.1\r\n");
  EXPECT_EQ(drive.member("WORLD.ZIP", "CASTLE~1.ZZT"), with_header_name(castle, "CASTLE~1"));
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
  for (const auto& screen : second.screens) {
    for (const auto& row : screen.text) EXPECT_EQ(row.find("Duplicate"), std::string::npos) << row;
  }
}

// A sort directory that is not on the drive stops the start that found a
// new world at the sort, after the world was listed; the next start packs
// it, says nothing of a duplicate and reaches the menu, and a launch of it
// finds it in the archive.
TEST(WorldDetectionTest, AWorldListedByAStartThatStoppedAtTheSortIsPackedByTheNext) {
  Drive drive("C:\\WINDOWS\\COMMAND");
  const std::string town = world_file("Town Hall");
  drive.put("ZZT/TOWN.ZZT", town);
  auto stopped = drive.start("xxxq");
  EXPECT_NE(stopped.result.exit_status, 0);
  EXPECT_EQ(drive.get("KARVO/WORLDS"), "WELCOME\r\nTOWN\r\n");
  EXPECT_TRUE(drive.has("ZZT/TOWN.ZZT"));

  auto next = drive.start("q");
  ASSERT_EQ(next.result.exit_status, 0) << next.result.errors;
  EXPECT_EQ(drive.get("KARVO/WORLDS"), "WELCOME\r\nTOWN\r\n");
  EXPECT_EQ(drive.member("WORLD.ZIP", "TOWN.ZZT"), with_header_name(town, "TOWN"));
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
  EXPECT_TRUE(std::any_of(next.screens.begin(), next.screens.end(), [](const auto& screen) {
    return screen.text.at(0).find("ENTER-Play,Q-Quit") != std::string::npos;
  }));
  for (const auto& screen : next.screens) {
    for (const auto& row : screen.text) EXPECT_EQ(row.find("Duplicate"), std::string::npos) << row;
  }
}

// A world found under a long host name is listed under its short name with
// the long one, without extension, as its title; 8.3 names get none.
TEST(WorldDetectionTest, AWorldFoundUnderALongHostNameGetsThatNameAsItsTitle) {
  Drive drive;
  // A record left by a removed world of the same short name.
  drive.put("KARVO/DESC", "WELCOME\r\nWelcome to Karvo\r\nCASTLE~1\r\nA removed world\r\n");
  for (const char* name : {"Castle Weavia 2.1.zzt", "Caves of ZZT.zzt", "Caves of Zion.zzt",
                           "Caf\xc3\xa9 Ol\xc3\xa9.zzt", "TOWN.ZZT", "Forest.zzt"}) {
    drive.put(std::string("ZZT/") + name, world_file("Stored name"));
  }
  auto run = drive.start("xq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/WORLDS"), "CAF_OL~1\r\nCASTLE~1\r\nCAVESO~1\r\nCAVESO~2\r\nFOREST\r\nTOWN\r\nWELCOME\r\n");
  // The title in the code page of the screen: é is byte 130.
  EXPECT_EQ(drive.get("KARVO/DESC"),
            "WELCOME\r\nWelcome to Karvo\r\nCASTLE~1\r\nCastle Weavia 2.1\r\n"
            "CAF_OL~1\r\nCaf\x82 Ol\x82\r\nCAVESO~1\r\nCaves of ZZT\r\nCAVESO~2\r\nCaves of Zion\r\n");
  for (const auto& row : {menu_test::menu_row("CASTLE~1", "Castle Weavia 2.1", 2),
                          menu_test::menu_row("CAVESO~1", "Caves of ZZT", 3),
                          menu_test::menu_row("CAVESO~2", "Caves of Zion", 4), menu_test::menu_row("FOREST", "", 5),
                          menu_test::menu_row("TOWN", "", 6)}) {
    EXPECT_TRUE(std::any_of(run.screens.begin(), run.screens.end(),
                            [&](const auto& screen) { return shows(screen, trimmed(row)); }))
        << row;
  }
}

// A world file that cannot be indexed whole is passed over with a warning
// that names it and says what to do; every other new world is indexed and
// packed and the menu is reached.
TEST(WorldDetectionTest, AWorldFileThatCannotBeIndexedWholeIsPassedOverWithAWarning) {
  std::string declares_ten = world_file("TOWN").substr(0, 32);
  declares_ten[29] = 10;
  enum class Kind { bytes, dangling_link, link_loop, fifo, unreadable, unwritable };
  struct Case {
    const char* what;
    Kind kind;
    std::string bytes;
    std::string why;
    std::string what_to_do;
  };
  const std::string whole_copy = "Put a whole copy in its place or move it out of C:\\ZZT, and run Karvo again.";
  const std::string readable = "Make it readable or move it out of C:\\ZZT, and run Karvo again.";
  const Case cases[] = {
      {"an empty file", Kind::bytes, "", "It is too short for a world (0 bytes).", whole_copy},
      {"three bytes", Kind::bytes, "abc", "It is too short for a world (3 bytes).", whole_copy},
      {"shorter than the length byte", Kind::bytes, std::string(20, 'x'), "It is too short for a world (20 bytes).",
       whole_copy},
      {"shorter than the name it declares", Kind::bytes, declares_ten, "It is too short for a world (32 bytes).",
       whole_copy},
      {"a link to nothing", Kind::dangling_link, "", "It cannot be read (File not found).", readable},
      {"a link loop", Kind::link_loop, "", "It cannot be read (Path/File access error).", readable},
      {"a FIFO", Kind::fifo, "", "It cannot be read (Path/File access error).", readable},
      // Left by `sudo dosbox`: another user's, mode 0600.
      {"another user's file", Kind::unreadable, world_file("BAD"), "It cannot be read (Permission denied).",
       readable},
      // Another user's, mode 0644, its header to be repaired.
      {"a header that cannot be repaired", Kind::unwritable, world_file("Bad world"),
       "Its header must be given the name BAD, but it cannot be written.",
       "Make it writable or move it out of C:\\ZZT, and run Karvo again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    const fs::path bad = drive.root() / "ZZT" / "BAD.ZZT";
    const std::string agood = world_file("AGOOD");
    const std::string zgood = world_file("Zed");
    drive.put("ZZT/AGOOD.ZZT", agood);
    drive.put("ZZT/ZGOOD.ZZT", zgood);
    const bool other_user = c.kind == Kind::unreadable || c.kind == Kind::unwritable;
    if (other_user) {
      if (!can_start_as_another_user()) continue;
      open_to_every_user(drive);
    }
    switch (c.kind) {
      case Kind::bytes: drive.put("ZZT/BAD.ZZT", c.bytes); break;
      case Kind::dangling_link: fs::create_symlink("NOWHERE.ZZT", bad); break;
      case Kind::link_loop: fs::create_symlink("BAD.ZZT", bad); break;
      case Kind::fifo: ASSERT_EQ(::mkfifo(bad.c_str(), 0644), 0); break;
      case Kind::unreadable:
      case Kind::unwritable:
        drive.put("ZZT/BAD.ZZT", c.bytes);
        // As root the file is root's and the menu runs as another user; a
        // test user cannot give a file away, so its mode alone keeps it out.
        fs::permissions(bad, ::geteuid() == 0 ? (c.kind == Kind::unreadable ? fs::perms(0600) : fs::perms(0644))
                                              : (c.kind == Kind::unreadable ? fs::perms(0) : fs::perms(0444)));
        break;
    }
    // The warning's key, "New ZZT games found!", then quit.
    auto run = other_user ? start_as_another_user(drive, "xxq") : drive.start("xxq");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_EQ(drive.get("KARVO/WORLDS"), "AGOOD\r\nWELCOME\r\nZGOOD\r\n");
    EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"AGOOD.ZZT", "WELCOME.ZZT", "ZGOOD.ZZT"}));
    EXPECT_EQ(drive.member("WORLD.ZIP", "AGOOD.ZZT"), agood);
    EXPECT_EQ(drive.member("WORLD.ZIP", "ZGOOD.ZZT"), with_header_name(zgood, "ZGOOD"));
    EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"BAD.ZZT", "ZZT.EXE"}));
    if (c.kind == Kind::bytes || other_user) {
      fs::permissions(bad, fs::perms::owner_read, fs::perm_options::add);
      EXPECT_EQ(test_support::read_file(bad), c.bytes);
    } else {
      EXPECT_EQ(fs::symlink_status(bad).type(),
                c.kind == Kind::fifo ? fs::file_type::fifo : fs::file_type::symlink);
    }
    EXPECT_EQ(drive.get("KARVO/MODNAMES"), "Zed\r\nZGOOD\r\n");
    EXPECT_TRUE(shows_in_order(waiting_at(run, "Push a key..."),
                               {"..Warning! World file not added:BAD.ZZT", c.why, c.what_to_do, "Push a key..."}));
    EXPECT_TRUE(std::any_of(run.screens.begin(), run.screens.end(),
                            [](const auto& screen) { return shows(screen, trimmed(menu_test::help_line)); }));
  }
}
// A ZZT directory the menu may not change: a world under a made-up name
// is indexed under it as before, and one that would need a name of its own
// is left out with a warning; the menu is reached.
TEST(WorldDetectionTest, AZztDirectoryThatCannotBeChangedLocksNobodyOut) {
  if (!can_start_as_another_user()) GTEST_SKIP() << "a test run as root needs setpriv";
  Drive drive;
  drive.put("KARVO/WORLDS", "TOWN\r\nWELCOME\r\n");
  const std::string castle = world_file("CASTLE~1");
  const std::string town = world_file("TOWN~1");
  drive.put("ZZT/Castle Weavia 2.1.zzt", castle);
  drive.put("ZZT/Town.Zzt", town);
  open_to_every_user(drive);
  fs::permissions(drive.root() / "ZZT", ::geteuid() == 0 ? fs::perms(0755) : fs::perms(0555));
  auto run = start_as_another_user(drive, "xxq");  // the warning, new games found, quit
  fs::permissions(drive.root() / "ZZT", fs::perms::all);
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  EXPECT_EQ(drive.get("KARVO/WORLDS"), "CASTLE~1\r\nTOWN\r\nWELCOME\r\n");
  EXPECT_EQ(drive.member("WORLD.ZIP", "CASTLE~1.ZZT"), castle);
  EXPECT_EQ(drive.get("ZZT/Town.Zzt"), town);
  EXPECT_TRUE(shows_in_order(waiting_at(run, "Push a key..."),
                             {"..Warning! World file not added:TOWN.ZZT",
                              "It needs the name TOWN~1, but C:\\ZZT cannot be written.",
                              "Rename it yourself and run Karvo again.", "Push a key..."}));
  EXPECT_TRUE(std::any_of(run.screens.begin(), run.screens.end(),
                          [](const auto& screen) { return shows(screen, trimmed(menu_test::help_line)); }));
}

}  // namespace
