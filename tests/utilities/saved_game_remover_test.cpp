// quintel on a set-up drive: its three paths by the numeric value of the
// answer, checked on the screen, the saves index, the work file temp, the
// saves archive's members and the file left in the menu directory.
#include <gtest/gtest.h>

#include "tests/utilities/utility_drive.h"

namespace {

using utility_test::cells;
using utility_test::UtilityDrive;
using utility_test::UtilityRun;

// Three saved games: two of TOWN, one of CITY.
const std::string index =
    "TOWN\r\nSG0012\r\nMYGAME\r\n"
    "TOWN\r\nSG0013\r\nSECOND\r\n"
    "CITY\r\nSG0014\r\nCITYSAV\r\n";
const std::map<std::string, std::string> archive = {
    {"SG0012.SAV", "saved game twelve"},
    {"SG0013.SAV", "saved game thirteen"},
    {"SG0014.SAV", "saved game fourteen"},
};
const std::vector<std::string> all_members = {"SG0012.SAV", "SG0013.SAV", "SG0014.SAV"};

struct Drive : UtilityDrive {
  explicit Drive(const std::string& saves = index) {
    set_up();
    write("SAVES", saves);
    make_archive("SAVES.ZIP", archive);
  }
  UtilityRun quintel(const std::string& keys) const { return run_utility("QUINTEL.EXE", keys); }
};

TEST(SavedGameRemover, ShowsTheTitleBarAndTheSixLines) {
  Drive drive;
  auto run = drive.quintel("\r");
  EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
  const auto rows = run.rows();
  EXPECT_EQ(rows[0], std::string(24, ' ') + "Karvo savegame clearing utility");
  EXPECT_EQ(run.attributes(1, 80), cells("1F", 80));
  const std::vector<std::string> lines(rows.begin() + 1, rows.begin() + 8);
  const std::vector<std::string> expected = {
      "This will remove a saved game from karvo",
      "Warning:don't remove all of the saved games. Always leave at least one.",
      "Enter the filename of the world you want:Example: TOWN",
      "or press ENTER to view a list of all the filenames with savegames.",
      "If you know the ID number of the savegame you want to delete, enter it.",
      "You cannot remove savegame 0.",
      "?",
  };
  EXPECT_EQ(lines, expected);
  // The text in 0 on 7; the rest of the row keeps the cleared screen's 1 on 15.
  EXPECT_EQ(run.attributes(2, 80), cells("70", 40) + cells("71", 40));
}

TEST(SavedGameRemover, EnterListsEveryWorldOncePerSavedGame) {
  Drive drive;
  auto run = drive.quintel("\r");
  EXPECT_EQ(run.rows()[8], "TOWN  TOWN  CITY");
  EXPECT_EQ(run.rows()[9], "");
  EXPECT_EQ(run.final_screen().cursor_row, 10);
  EXPECT_EQ(drive.read("SAVES"), index);
  EXPECT_FALSE(drive.exists("TEMP"));
}

TEST(SavedGameRemover, TheListFlowsAcrossTheLines) {
  // A name of 77 characters and its two blanks leave the cursor in column
  // 80: the line ends there, so B starts the next line rather than filling
  // column 80. C (10 characters) does not fit behind 66 more and moves down.
  const std::string long_name(77, 'A');
  const std::string wide(66, 'W');
  Drive drive(long_name + "\r\nSG0001\r\nX\r\nB\r\nSG0002\r\nY\r\n" + wide +
              "\r\nSG0003\r\nZ\r\nCCCCCCCCCC\r\nSG0004\r\nV\r\n");
  auto run = drive.quintel("\r");
  const auto rows = run.rows();
  EXPECT_EQ(rows[8], long_name);
  EXPECT_EQ(rows[9], "B  " + wide);
  EXPECT_EQ(rows[10], "CCCCCCCCCC");
}

TEST(SavedGameRemover, ListsTheSavedGamesOfOneWorld) {
  struct Case {
    const char* answer;
    std::vector<std::string> lines;  // rows after the answer, up to the empty one
  };
  const Case cases[] = {
      {"town", {"Name:MYGAME    Id: 12", "Name:SECOND    Id: 13"}},  // case does not matter
      {"TOWN", {"Name:MYGAME    Id: 12", "Name:SECOND    Id: 13"}},
      {"CITY", {"Name:CITYSAV    Id: 14"}},
      {"NOWHERE", {}},  // a world without saved games: only the empty line
      {"0", {}},        // savegame 0 is never chosen: the list of a world named 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Drive drive;
    auto run = drive.quintel(std::string(c.answer) + "\r");
    EXPECT_EQ(run.result.exit_status, 0);
    const auto rows = run.rows();
    EXPECT_EQ(rows[7], std::string("? ") + c.answer);
    std::vector<std::string> shown(rows.begin() + 8, rows.begin() + 8 + c.lines.size());
    EXPECT_EQ(shown, c.lines);
    EXPECT_EQ(rows[8 + c.lines.size()], "");
    EXPECT_EQ(run.final_screen().cursor_row, static_cast<int>(10 + c.lines.size()));
    EXPECT_EQ(drive.read("SAVES"), index);
    EXPECT_FALSE(drive.exists("TEMP"));
    EXPECT_EQ(drive.members("SAVES.ZIP"), all_members);
  }
}

TEST(SavedGameRemover, RemovesTheChosenSavedGameAfterYes) {
  struct Case {
    const char* answer;
    const char* reply;
    long redo;  // how often "Redo from start" was shown
  };
  const Case cases[] = {
      {"12", "YES", 0},
      {"12.0", "yes", 0},     // the numeric value chooses, not the text
      {"12abc", "  Yes  ", 0},  // an answer beginning with digits is an ID number
      // A comma is refused and asked again, in both questions.
      {"1,2\r12", "YES,NO\rYES", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Drive drive;
    // The answer, the reply, then a key for "Press a key...".
    auto run = drive.quintel(std::string(c.answer) + "\r" + c.reply + "\rk");
    EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
    const std::string rest = "TOWN\r\nSG0013\r\nSECOND\r\nCITY\r\nSG0014\r\nCITYSAV\r\n";
    EXPECT_EQ(drive.read("SAVES"), rest);
    EXPECT_EQ(drive.read("TEMP"), rest);
    EXPECT_EQ(drive.members("SAVES.ZIP"), (std::vector<std::string>{"SG0013.SAV", "SG0014.SAV"}));
    EXPECT_EQ(drive.read("MYGAME.SAV"), "saved game twelve");
    EXPECT_FALSE(drive.exists("SG0012.SAV"));

    EXPECT_TRUE(run.shows("World:TOWN   Name:MYGAME"));
    EXPECT_EQ(run.count_rows("Type YES to delete"), 1);
    EXPECT_EQ(run.count_rows("Redo from start"), c.redo);
    if (c.redo > 0) {
      EXPECT_EQ(run.rows()[static_cast<std::size_t>(run.row_of("Redo from start"))], "? 12");
    }
    EXPECT_EQ(run.count_rows("SG0012"), 1);
    const int unpack = run.row_of("C:\\PKWARE\\pkunzip saves SG0012.sav");
    ASSERT_NE(unpack, 0);
    const int press = run.row_of("Press a key...");
    ASSERT_GT(press, unpack);
    EXPECT_EQ(run.attributes(press, 14), cells("0F", 14));  // 15 on 0
    const int closing = run.row_of("Your save game file is in the C:\\KARVO directory: C:\\KARVO\\MYGAME.SAV");
    ASSERT_NE(closing, 0);
    EXPECT_EQ(run.attributes(closing, 10), cells("71", 10));  // 1 on 15
    const auto rows = run.rows();
    for (int i = closing - 5; i < closing - 1; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)], "");
  }
}

TEST(SavedGameRemover, RefusesWhenAFileOfTheIdIsAlreadyHere) {
  Drive drive;
  drive.write("SG0012.SAV", "older twelve");
  // "n" would answer an overwrite question; "k" a key wait.
  auto run = drive.quintel("12\rYES\rnk");
  EXPECT_EQ(run.result.exit_status, 1) << run.result.errors;
  EXPECT_TRUE(run.shows("SG0012.SAV is already here; the archive's copy would not replace it."));
  EXPECT_TRUE(run.shows("Nothing was removed."));
  EXPECT_EQ(drive.read("SAVES"), index);
  EXPECT_EQ(drive.members("SAVES.ZIP"), all_members);
  EXPECT_EQ(drive.member("SAVES.ZIP", "SG0012.SAV"), "saved game twelve");
  EXPECT_EQ(drive.read("SG0012.SAV"), "older twelve");
  EXPECT_FALSE(drive.exists("MYGAME.SAV"));
}

TEST(SavedGameRemover, AnyOtherReplyEndsWithTerminated) {
  struct Case {
    const char* answer;
    const char* reply;
    std::string temp;  // the records copied before the chosen one
  };
  const Case cases[] = {
      {"12", "y", ""},
      {"13", "", "TOWN\r\nSG0012\r\nMYGAME\r\n"},
      {"14", "YES PLEASE", "TOWN\r\nSG0012\r\nMYGAME\r\nTOWN\r\nSG0013\r\nSECOND\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Drive drive;
    auto run = drive.quintel(std::string(c.answer) + "\r" + c.reply + "\r");
    EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
    EXPECT_EQ(run.count_rows("Terminated"), 1);
    std::string reply_row = std::string("? ") + c.reply;
    reply_row.erase(reply_row.find_last_not_of(' ') + 1);
    EXPECT_EQ(run.rows()[static_cast<std::size_t>(run.row_of("Terminated") - 2)], reply_row);
    EXPECT_EQ(drive.read("SAVES"), index);
    EXPECT_EQ(drive.read("TEMP"), c.temp);
    EXPECT_EQ(drive.members("SAVES.ZIP"), all_members);
    EXPECT_FALSE(run.shows("pkunzip"));
  }
}

TEST(SavedGameRemover, OnlyTheFirstOfTwoRecordsWithOneIdIsRemoved) {
  Drive drive("TOWN\r\nSG0012\r\nMYGAME\r\nCITY\r\nSG0012\r\nOTHER\r\n");
  auto run = drive.quintel("12\rYES\rk");
  EXPECT_EQ(run.count_rows("Type YES to delete"), 1);
  EXPECT_FALSE(run.shows("OTHER"));
  EXPECT_EQ(drive.read("SAVES"), "CITY\r\nSG0012\r\nOTHER\r\n");
  EXPECT_EQ(drive.read("MYGAME.SAV"), "saved game twelve");
  EXPECT_EQ(drive.members("SAVES.ZIP"), (std::vector<std::string>{"SG0013.SAV", "SG0014.SAV"}));
}

TEST(SavedGameRemover, ANumberNoRecordHasRewritesTheIndexWhole) {
  Drive drive;
  auto run = drive.quintel("99\r");
  EXPECT_EQ(run.result.exit_status, 0);
  EXPECT_EQ(drive.read("SAVES"), index);
  EXPECT_EQ(drive.read("TEMP"), index);
  EXPECT_EQ(drive.members("SAVES.ZIP"), all_members);
  EXPECT_FALSE(run.shows("World:"));
  EXPECT_FALSE(run.shows("pkunzip"));
}

// A number no record has, and an id typed whole as karvo list shows it
// (SG0013, which reads as a world name), remove nothing and say so, with
// the number to give: the shell's "1 file(s) copied" or an empty line
// alone would read as done.
TEST(SavedGameRemover, SaysWhenNothingWasRemovedAndWhichNumberToGive) {
  struct Case {
    const char* answer;
    const char* line;
  };
  const Case cases[] = {
      {"99", "No saved game has the ID number 99. Nothing was removed."},
      {"SG0013", "SG0013 is the id of a saved game: enter its ID number, 13, to remove it."},
      {"sg0099", "SG0099 is the id of a saved game: enter its ID number, 99, to remove it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Drive drive;
    auto run = drive.quintel(std::string(c.answer) + "\r");
    EXPECT_EQ(run.result.exit_status, 0);
    EXPECT_TRUE(run.shows(c.line)) << c.line;
    EXPECT_EQ(drive.read("SAVES"), index);
    EXPECT_EQ(drive.members("SAVES.ZIP"), all_members);
  }
}

// An ID number no four-digit id can hold would build an id that is not the
// record's own: -12 matches the record SG-012 below but builds SG0012, which
// would take MYGAME out of the archive. Such answers remove nothing.
TEST(SavedGameRemover, ANumberNoFourDigitIdCanHoldRemovesNothing) {
  const std::string odd_index = index + "ODD\r\nSG-012\r\nNEGATIVE\r\nODD\r\nSG12.5\r\nHALF\r\n";
  const char* answers[] = {
      "-12",    // negative
      "12.5",   // fractional
      "10000",  // more than four digits
      "1E5",    // the same through an exponent
  };
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    Drive drive(odd_index);
    auto run = drive.quintel(std::string(answer) + "\rYES\rk");
    EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
    EXPECT_TRUE(run.shows(std::string("No saved game can have the ID number ") + answer +
                          ". Nothing was removed."));
    EXPECT_FALSE(run.shows("Type YES to delete"));
    EXPECT_EQ(drive.read("SAVES"), odd_index);
    EXPECT_FALSE(drive.exists("TEMP"));
    EXPECT_EQ(drive.members("SAVES.ZIP"), all_members);
  }
}

TEST(SavedGameRemover, AnEmptyIndexEndsWithTheFatalErrorReport) {
  Drive drive("");
  auto run = drive.quintel("\r\r");
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_TRUE(run.shows("Input past end of file in module QUINTEL at address "));
  EXPECT_TRUE(run.shows("Hit any key to return to system"));
}

}  // namespace
