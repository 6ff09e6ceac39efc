// A player's drive with MS-DOS in C:\DOS: the sort directory holds a DOS
// sort program (assembled from tests/scenarios/dos_sort/sort.asm), which
// the menu's "sort <C:\KARVO\worlds>C:\KARVO\sorted" runs in the emulator,
// headless. The emulator gets both redirections, so the sort reads the
// world list and writes the sorted one, and the list comes back whole.
#include <gtest/gtest.h>

#include "tests/scenarios/scenario_drive.h"

namespace scenarios {
namespace {

TEST(DosSort, TheDosSortProgramSortsTheWorldListThroughTheEmulator) {
  Drive drive;
  if (const auto why = use_the_dos_sort(drive); !why.empty()) GTEST_SKIP() << why;

  // The new worlds go after WELCOME; only a sort puts WELCOME last.
  auto result = drive.run_karvo("  Q");  // "New ZZT games found!", "New saved games found!", quit
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  const std::string sorted = "CASTLE\r\nCAVES\r\nFOREST\r\nWELCOME\r\n";
  EXPECT_EQ(read_entry(drive.menu(), "WORLDS"), sorted);
  EXPECT_EQ(read_entry(drive.menu(), "SORTED"), sorted);
  EXPECT_NE(result.output.find("Thank you for using KARVO!"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace scenarios
