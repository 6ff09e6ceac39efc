// tormeld on a drive: the world name field written in place byte for byte,
// the refusal of a name the field cannot hold, and a path that names no file.
#include <gtest/gtest.h>

#include "tests/utilities/utility_drive.h"

namespace {

using utility_test::UtilityDrive;
using utility_test::UtilityRun;
namespace fs = std::filesystem;

// 60 bytes: 29 of header, the length byte 10 at position 30, the name
// "BADNAME123" at 31-40, the rest of the field (41-50) and the game's data
// behind it, every byte distinct from its neighbours so that a shifted or
// stray write shows.
std::string saved_game() {
  std::string bytes;
  for (int i = 1; i <= 29; ++i) bytes += static_cast<char>(0x80 + i);
  bytes += '\x0a';
  bytes += "BADNAME123";
  for (int i = 41; i <= 60; ++i) bytes += static_cast<char>(0xA0 + i);
  return bytes;
}

// The file after the name has been written over the field.
std::string with_name(const std::string& name) {
  std::string bytes = saved_game();
  bytes[29] = static_cast<char>(name.size());
  bytes.replace(30, name.size(), name);
  return bytes;
}

UtilityRun tormeld(const UtilityDrive& drive, const std::string& keys) {
  return drive.run_utility("TORMELD.EXE", keys);
}

TEST(SavedGameFixer, WritesTheNameInPlace) {
  struct Case {
    const char* what;
    std::string path;  // as typed
    std::string name;  // as typed
  };
  const Case cases[] = {
      {"empty name: length 0, no characters", "C:\\ZZT\\CR.SAV", ""},
      {"shorter name: the old tail stays", "C:\\ZZT\\CR.SAV", "TOWN"},
      {"case as typed", "c:\\zzt\\cr.sav", "codered1"},
      {"twenty characters fill the field", "C:\\ZZT\\CR.SAV", "ABCDEFGHIJKLMNOPQRST"},
      {"a bare name is in the current directory", "CR.SAV", "CODERED1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UtilityDrive drive;
    const fs::path file = c.path == "CR.SAV" ? drive.karvo() / "CR.SAV" : drive.root() / "ZZT" / "CR.SAV";
    test_support::write_file(file, saved_game());
    auto run = tormeld(drive, c.path + "\r" + c.name + "\r");
    EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
    EXPECT_EQ(test_support::read_file(file), with_name(c.name));
    const auto rows = run.rows();
    const std::vector<std::string> expected = {
        "Save game fixer", "Enter full path of savegame file", "Example:C:\\ZZT\\CR.SAV",
        "? " + c.path, "Enter the world name of that file", "Example:CODERED1",
        c.name.empty() ? "?" : "? " + c.name, ""};
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 8), expected);
  }
}

TEST(SavedGameFixer, TheSameAnswersTwiceGiveTheFileOfOneRun) {
  UtilityDrive drive;
  const fs::path file = drive.root() / "ZZT" / "CR.SAV";
  test_support::write_file(file, saved_game());
  tormeld(drive, "C:\\ZZT\\CR.SAV\rTOWN\r");
  tormeld(drive, "C:\\ZZT\\CR.SAV\rTOWN\r");
  EXPECT_EQ(test_support::read_file(file), with_name("TOWN"));
}

TEST(SavedGameFixer, ARealSavedGameChangesOnlyInItsNameField) {
  const fs::path fixtures = test_support::fixtures_dir();
  if (fixtures.empty()) GTEST_SKIP() << "the real game files are not there";
  UtilityDrive drive;
  const fs::path file = drive.root() / "ZZT" / "SAVED.SAV";
  fs::copy_file(fixtures / "SAVED.SAV", file);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  const std::string before = test_support::read_file(file);
  ASSERT_EQ(before.substr(29, 6), "\x05" "CAVES");

  auto run = tormeld(drive, "C:\\ZZT\\SAVED.SAV\rCODERED1\r");
  EXPECT_EQ(run.result.exit_status, 0) << run.result.errors;
  std::string expected = before;
  expected.replace(29, 9, "\x08" "CODERED1");
  EXPECT_EQ(test_support::read_file(file), expected);
}

// Position 51 on is the game's own data: a name the 20-character field
// cannot hold is refused and nothing of the file changes.
TEST(SavedGameFixer, ANameOverTwentyCharactersLeavesTheFileUnchanged) {
  UtilityDrive drive;
  const fs::path file = drive.root() / "ZZT" / "CR.SAV";
  test_support::write_file(file, saved_game());
  auto run = tormeld(drive, "C:\\ZZT\\CR.SAV\rABCDEFGHIJKLMNOPQRSTU\r");
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(test_support::read_file(file), saved_game());
  EXPECT_EQ(run.rows()[7], "The world name can have at most 20 characters; the file is unchanged.");
}

TEST(SavedGameFixer, APathNamingNoFileEndsWithTheFatalErrorReport) {
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"C:\\ZZT\\NOPE.SAV", "File not found in module TORMELD at address "},
      {"C:\\NODIR\\NOPE.SAV", "Path not found in module TORMELD at address "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    UtilityDrive drive;
    auto run = tormeld(drive, std::string(c.path) + "\rTOWN\r\r");
    EXPECT_EQ(run.result.exit_status, 1);
    EXPECT_TRUE(run.shows(c.message));
    EXPECT_TRUE(run.shows("Hit any key to return to system"));
    // Nothing was created.
    EXPECT_FALSE(fs::exists(drive.root() / "ZZT" / "NOPE.SAV"));
    EXPECT_FALSE(fs::exists(drive.root() / "NODIR"));
  }
}

}  // namespace
