// The remembered drive: where its settings file lies, and that replacing
// the drive keeps whatever else the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "launcher/remembered_drive.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(RememberedDrive, SettingsFileFollowsXdgConfigHome) {
  const fs::path home = "/home/player";
  EXPECT_EQ(launcher::config_file(home, "/xdg"), fs::path("/xdg/karvo/config"));
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    SCOPED_TRACE(unusable ? unusable : "(unset)");
    EXPECT_EQ(launcher::config_file(home, unusable), fs::path("/home/player/.config/karvo/config"));
  }
}

TEST(RememberedDrive, ANewDriveReplacesTheOldOneAndKeepsOtherLines) {
  test_support::TempDir tmp;
  const fs::path file = tmp / "settings" / "karvo" / "config";
  EXPECT_EQ(launcher::read_remembered_drive(file), std::nullopt);

  ASSERT_NO_THROW(launcher::remember_drive(file, "/games/first"));
  EXPECT_EQ(launcher::read_remembered_drive(file), fs::path("/games/first"));

  test_support::write_file(file, "# the player's note\ndrive=/games/first\ncolour=blue\n");
  ASSERT_NO_THROW(launcher::remember_drive(file, "/games/my dos"));
  EXPECT_EQ(launcher::read_remembered_drive(file), fs::path("/games/my dos"));
  EXPECT_EQ(test_support::read_file(file), "drive=/games/my dos\n# the player's note\ncolour=blue\n");
  EXPECT_FALSE(fs::exists(tmp / "settings" / "karvo" / "config.new"));
  // No half-written copy is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// A line break would split the line; a relative name would name another
// folder wherever karvo starts.
TEST(RememberedDrive, AFolderNameWithALineBreakOrARelativeOneIsRefusedAndTheFileKept) {
  test_support::TempDir tmp;
  const fs::path file = tmp / "config";
  ASSERT_NO_THROW(launcher::remember_drive(file, "/games/dos"));
  for (const char* refused : {"/games/two\nlines", "games/dos", "dos"}) {
    SCOPED_TRACE(refused);
    EXPECT_THROW(launcher::remember_drive(file, refused), launcher::Refusal);
    EXPECT_EQ(test_support::read_file(file), "drive=/games/dos\n");
  }
}

}  // namespace
