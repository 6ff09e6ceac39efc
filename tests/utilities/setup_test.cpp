// karvoset run through the command shell on a fresh drive: the four
// answers written as typed, the byte image of karvo.bat, the archives
// renamed, and the refusals that leave nothing written.
#include <gtest/gtest.h>

#include "tests/utilities/utility_drive.h"

namespace {

using utility_test::UtilityDrive;
using utility_test::UtilityRun;
namespace fs = std::filesystem;

const std::string expected_batch_file =
    std::string("@echo off\r\n") + "karvoexe \xff%1\r\n" + "cont\r\n";

UtilityRun run_setup(const UtilityDrive& drive, const std::string& keys,
                     const std::map<std::string, std::string>& environment = {}) {
  return drive.run(drive.root() / "COMMAND.COM", {"/C", "karvoset"}, keys, drive.karvo(),
                   environment);
}

TEST(SetupProgram, WritesTheAnswersAsTypedAndPreparesTheArchives) {
  struct Case {
    const char* what;
    std::string keys;        // the four answers, each ended by CR
    std::string config;      // karvo.cfg: answers 2, 1, 3, 4
    bool redo;               // "Redo from start" was shown
  };
  const Case cases[] = {
      // A trailing backslash is kept.
      {"as typed", "C:\\KARVO\rC:\\ZZT\\\rC:\\PKWARE\rC:\\DOS\\\r",
       "C:\\ZZT\\\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\\\r\n", false},
      // Empty answers give empty lines; blanks around an answer are dropped.
      {"empty and padded", "  C:\\KARVO  \r\r\rNONE\r", "\r\nC:\\KARVO\r\n\r\nNONE\r\n", false},
      // A comma is refused and asked again; a quoted answer loses its quotes.
      {"comma and quotes", "\"C:\\KARVO\"\rC:\\ZZT\rC:\\PK,WARE\rC:\\PKWARE\rC:\\DOS\r",
       "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UtilityDrive drive;
    const std::string world = drive.read("WORLD.WAR");
    const std::string saves = drive.read("SAVES.WAR");
    auto run = run_setup(drive, c.keys);
    EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
    EXPECT_EQ(drive.read("KARVO.CFG"), c.config);
    EXPECT_EQ(drive.read("KARVO.BAT"), expected_batch_file);
    EXPECT_EQ(drive.read("KARVO.BAT").size(), 9u + 2 + 12 + 2 + 4 + 2);
    // Renamed, not rewritten.
    EXPECT_FALSE(drive.exists("WORLD.WAR"));
    EXPECT_FALSE(drive.exists("SAVES.WAR"));
    EXPECT_EQ(drive.read("WORLD.ZIP"), world);
    EXPECT_EQ(drive.read("SAVES.ZIP"), saves);
    EXPECT_EQ(run.count_rows("Redo from start"), c.redo ? 1 : 0);
    const int complete = run.row_of("Setup complete");
    ASSERT_NE(complete, 0);
    EXPECT_EQ(run.rows()[complete], "Type KARVO to start the ZZT menu.");
    EXPECT_LT(run.row_of("Preparing world archives..."), complete);
  }
}

TEST(SetupProgram, ShowsTheDialogueInOrder) {
  UtilityDrive drive;
  auto run = run_setup(drive, "C:\\KARVO\rC:\\ZZT\rC:\\PKWARE\rC:\\DOS\r");
  const std::vector<std::string> expected = {
      "KARVO",
      "Setup program",
      "First enter the path that the menu is in",
      "Etc:   C:\\KARVO",
      "? C:\\KARVO",
      "Enter the ZZT directory.",
      "? C:\\ZZT",
      "Enter the pkware(pkzip.exe and pkunzip.exe) directory",
      "? C:\\PKWARE",
      "Enter the path of the sort program.",
      "This is usually C:\\DOS for dos or Windows 3.1 users or C:\\WINDOWS\\COMMAND",
      "for Windows 95 users",
      "Type NONE(In all caps!) if you don't want to sort.",
      "? C:\\DOS",
      "",
      "Writing to configuration file...",
      "Creating batch files...",
      "Preparing world archives...",
      "Setup complete",
      "Type KARVO to start the ZZT menu.",
  };
  auto rows = run.rows();
  rows.resize(expected.size());
  EXPECT_EQ(rows, expected);
}

// A sort directory that is not on the drive would stop every start that
// finds a new world at the sort: it is refused at once and asked for again,
// and only NONE in capitals chooses no sorting.
TEST(SetupProgram, ASortDirectoryThatIsNotOnTheDriveIsAskedForAgain) {
  UtilityDrive drive;
  auto run = run_setup(drive, "C:\\KARVO\rC:\\ZZT\rC:\\PKWARE\rC:\\WINDOWS\\COMMAND\rnone\rNONE\r");
  EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
  EXPECT_EQ(drive.read("KARVO.CFG"), "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nNONE\r\n");
  const std::string tail = " is not a directory on this drive. Type NONE to keep the list unsorted.";
  // The refusals are longer than a row: each goes on into the next. Each
  // is on the screen as the answer is asked for again.
  auto trimmed = [](std::string row) { return row.erase(row.find_last_not_of(' ') + 1); };
  for (const std::string answer : {"C:\\WINDOWS\\COMMAND", "none"}) {
    const std::string line = answer + tail;
    std::string wrapped;
    for (std::size_t at = 0; at < line.size(); at += 80) wrapped += trimmed(line.substr(at, 80)) + "\n";
    const std::string expected = "? " + answer + "\n" + wrapped + "?\n";
    bool found = false;
    for (const auto& screen : run.screens) {
      std::string shown;
      for (const auto& row : screen.text) shown += trimmed(row) + "\n";
      found = found || shown.find(expected) != std::string::npos;
    }
    EXPECT_TRUE(found) << expected;
  }
  EXPECT_TRUE(run.shows("Setup complete"));
}

TEST(SetupProgram, ASecondRunReplacesBothFilesAndFindsNoArchiveToRename) {
  UtilityDrive drive;
  run_setup(drive, "C:\\KARVO\rC:\\ZZT\rC:\\PKWARE\rC:\\DOS\r");
  auto run = run_setup(drive, "C:\\KARVO\rD:\\GAMES\rC:\\PKWARE\rNONE\r");
  EXPECT_EQ(run.result.exit_status, 0);
  EXPECT_EQ(drive.read("KARVO.CFG"), "D:\\GAMES\r\nC:\\KARVO\r\nC:\\PKWARE\r\nNONE\r\n");
  EXPECT_EQ(drive.read("KARVO.BAT"), expected_batch_file);
  EXPECT_TRUE(drive.exists("WORLD.ZIP"));
  EXPECT_TRUE(run.shows("Setup complete"));
}

TEST(SetupProgram, AMissingMenuDirectoryStopsBeforeAnyFileIsWritten) {
  UtilityDrive drive;
  auto run = run_setup(drive, "C:\\NOWHERE\rC:\\ZZT\rC:\\PKWARE\rC:\\DOS\r\r");
  EXPECT_NE(run.result.exit_status, 0);
  EXPECT_TRUE(run.shows("Path not found in module KARVOSET at address "));
  EXPECT_TRUE(run.shows("Hit any key to return to system"));
  EXPECT_FALSE(run.shows("Setup complete"));
  EXPECT_FALSE(drive.exists("KARVO.CFG"));
  EXPECT_FALSE(drive.exists("KARVO.BAT"));
  EXPECT_TRUE(drive.exists("WORLD.WAR"));
  EXPECT_TRUE(drive.exists("SAVES.WAR"));
  EXPECT_FALSE(fs::exists(drive.root() / "KARVO.CFG"));
}

// Changing only the other drive's directory would leave both files (and the
// renaming) on the drive the setup was started from, where the menu program
// never looks; the setup makes the named drive current as well. Without
// COMSPEC the renaming still finds the shell: the shell names itself in the
// environment of the programs it starts, as on DOS.
TEST(SetupProgram, AMenuDirectoryOnAnotherDriveGetsTheFiles) {
  for (bool comspec_set : {true, false}) {
    SCOPED_TRACE(comspec_set ? "COMSPEC set" : "no COMSPEC");
    UtilityDrive drive;
    test_support::TempDir other;
    fs::create_directories(other / "KARVO");
    fs::create_directories(other / "DOS");
    fs::copy_file(drive.karvo() / "WORLD.WAR", other / "KARVO" / "WORLD.WAR");
    fs::copy_file(drive.karvo() / "SAVES.WAR", other / "KARVO" / "SAVES.WAR");

    std::map<std::string, std::string> environment = {{"KARVO_DRIVE_D", other.path().string()}};
    if (comspec_set) environment["COMSPEC"] = "C:\\COMMAND.COM";
    auto run = run_setup(drive, "D:\\KARVO\rD:\\ZZT\rD:\\PKWARE\rD:\\DOS\r", environment);
    EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
    EXPECT_EQ(test_support::read_file(other / "KARVO" / "KARVO.CFG"),
              "D:\\ZZT\r\nD:\\KARVO\r\nD:\\PKWARE\r\nD:\\DOS\r\n");
    EXPECT_EQ(test_support::read_file(other / "KARVO" / "KARVO.BAT"), expected_batch_file);
    EXPECT_TRUE(fs::exists(other / "KARVO" / "WORLD.ZIP"));
    EXPECT_TRUE(fs::exists(other / "KARVO" / "SAVES.ZIP"));
    // The drive it was started from is untouched.
    EXPECT_FALSE(drive.exists("KARVO.CFG"));
    EXPECT_FALSE(drive.exists("KARVO.BAT"));
    EXPECT_TRUE(drive.exists("WORLD.WAR"));
    EXPECT_TRUE(run.shows("Setup complete"));
  }
}

}  // namespace
