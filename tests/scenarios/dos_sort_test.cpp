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
  if (!fs::exists("/usr/bin/dosbox")) GTEST_SKIP() << "dosbox is not installed";
  const fs::path sort = test_support::bin_dir() / "DOSSORT.COM";
  if (!fs::exists(sort)) GTEST_SKIP() << "nasm is not installed, so the DOS sort program was not assembled";
  Drive drive;
  // SORT.COM is found before SORT.EXE; the stand-in goes so that only the
  // DOS program can answer to "sort".
  fs::remove(drive.path("DOS") / "SORT.EXE");
  fs::copy_file(sort, drive.path("DOS") / "SORT.COM");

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
