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

#include "programs/game/world_format.h"
#include "tests/menu/kit_drive.h"
#include "tests/support/test_support.h"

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
    std::string exclude;
    std::string worlds;
    std::string warning;  // empty: no warning
  };
  const Case cases[] = {
      // The exclusion test ignores case: town excludes TOWN.ZZT.
      {"excluded", "town\r\n", "WELCOME\r\n", ""},
      // The listed name is taken in capitals: TOWN in the list matches town.zzt.
      {"duplicate", "NOTHING\r\n", "TOWN\r\nWELCOME\r\n", "Warning! Duplicate file foundTOWN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("KARVO/EXCLUDE", c.exclude);
    drive.put("KARVO/WORLDS", c.worlds);
    const std::string town = world_file("Town Hall");
    drive.put("ZZT/town.zzt", town);
    add_pause_after_world_detection(drive);
    auto run = drive.start(c.warning.empty() ? "xq" : "xxq");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

    EXPECT_EQ(drive.get("KARVO/WORLDS"), c.worlds);
    EXPECT_EQ(drive.get("ZZT/town.zzt"), town);
    EXPECT_FALSE(drive.has("KARVO/ZZTZIP"));
    EXPECT_FALSE(drive.has("KARVO/TEMP"));
    EXPECT_FALSE(drive.has("KARVO/MODNAMES"));
    EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"WELCOME.ZZT"}));

    const auto& screen = waiting_at(run, "Push a key...", c.warning.empty() ? 0 : 1);
    if (c.warning.empty()) {
      EXPECT_TRUE(shows_in_order(screen, {".No new ZZT games were found.", "Looking for new save games..."}));
    } else {
      EXPECT_TRUE(shows_in_order(screen, {"." + c.warning, "Push a key...", "No new ZZT games were found."}));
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

TEST(WorldDetectionTest, AWorldFileTooShortForItsNameIsAnErrorAndStaysUntouched) {
  std::string declares_ten = world_file("TOWN").substr(0, 32);
  declares_ten[29] = 10;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"shorter than the length byte", std::string(20, 'x')},
      {"shorter than the name it declares", declares_ten},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("ZZT/TINY.ZZT", c.bytes);
    auto run = drive.start("xx");  // new games found; the fatal report
    EXPECT_NE(run.result.exit_status, 0);
    ASSERT_FALSE(run.screens.empty());
    EXPECT_TRUE(shows_in_order(run.screens.back(),
                               {"Indexing new games...", "=-TINY-====--ERROR--", "Report to " KARVO_MAINTAINER_CONTACT,
                                "Line: 0", "Code: 62", "Hit any key to return to system"}));
    EXPECT_EQ(drive.get("ZZT/TINY.ZZT"), c.bytes);
    EXPECT_FALSE(drive.has("KARVO/MODNAMES"));
  }
}

}  // namespace
