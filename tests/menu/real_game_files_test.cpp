// The game's own files through detection: two real worlds whose header names
// differ from their file names, and a real saved game, indexed and packed at
// one start. Skipped when the folder of real game files is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/menu/kit_drive.h"
#include "tests/support/test_support.h"

namespace {

using namespace menu_kit;

TEST(RealGameFiles, WorldsAreRepairedAndTheSavedGameIsFiledUnderItsWorld) {
  const fs::path fixtures = test_support::fixtures_dir();
  if (fixtures.empty()) GTEST_SKIP() << "the real game files are not here";
  Drive drive;
  for (const char* name : {"DEMO30.ZZT", "TIMMY30.ZZT", "SAVED.SAV"}) {
    fs::copy_file(fixtures / name, drive.root() / "ZZT" / name);
  }
  const std::string demo = test_support::read_file(fixtures / "DEMO30.ZZT");

  // New worlds: a key; new saved games: a key; then the menu: quit.
  const auto run = drive.start("  q");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  // The worlds are known by their file names, and their headers say so too.
  EXPECT_EQ(drive.get("KARVO/WORLDS"), "DEMO30\r\nTIMMY30\r\nWELCOME\r\n");
  EXPECT_EQ(drive.get("KARVO/MODNAMES"), "DEMO\r\nDEMO30\r\nTIMMY\r\nTIMMY30\r\n");
  const std::string packed = drive.member("WORLD.ZIP", "DEMO30.ZZT");
  ASSERT_EQ(packed.size(), demo.size());
  // Only the name field changed: the length byte and the six characters.
  std::string expected = demo;
  expected[29] = 6;
  expected.replace(30, 6, "DEMO30");
  EXPECT_EQ(packed, expected);

  // The saved game names the world CAVES in its header: it is filed under
  // that name with the next id, and leaves the ZZT directory under its id.
  EXPECT_EQ(drive.get("KARVO/SAVES"), "WELCOME\r\nSG0000\r\nSAVED\r\nCAVES\r\nSG0001\r\nSAVED\r\n");
  EXPECT_EQ(drive.get("KARVO/LASTSG"), " 2 \r\n");
  EXPECT_EQ(drive.members("SAVES.ZIP"), (std::vector<std::string>{"SG0000.SAV", "SG0001.SAV"}));
  EXPECT_EQ(drive.member("SAVES.ZIP", "SG0001.SAV"), test_support::read_file(fixtures / "SAVED.SAV"));
  EXPECT_EQ(drive.files("ZZT"), (std::vector<std::string>{"ZZT.EXE"}));
}

}  // namespace
