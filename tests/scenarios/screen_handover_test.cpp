// The screen handed from program to program in headless mode: with
// KARVO_SCREEN_STATE the last snapshot of the screen log is what a user
// sees at the DOS prompt once everything has ended, the shell's own lines
// written over and under what the menu program left, as on DOS.
#include <gtest/gtest.h>

#include <string>

#include "tests/scenarios/scenario_drive.h"

namespace scenarios {
namespace {

using test_support::ScreenSnapshot;

std::string dump(const ScreenSnapshot& snapshot) {
  std::string out;
  for (const auto& row : snapshot.text) out += "|" + row + "|\n";
  return out;
}

// The first row (0-based) that holds `text`, -1 when none does.
int row_of(const ScreenSnapshot& snapshot, const std::string& text) {
  for (std::size_t r = 0; r < snapshot.text.size(); ++r) {
    if (snapshot.text[r].find(text) != std::string::npos) return static_cast<int>(r);
  }
  return -1;
}

std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The first start on a drive with a saved game whose world name is longer
// than 8 stops at end_program("Error"); cont.bat keeps its guard form.
void put_bad_saved_game(const Drive& drive) {
  std::string bad = test_support::read_file(drive.zzt() / "ADVENT.SAV");
  bad[29] = 9;  // the length byte of the world name
  test_support::write_file(drive.zzt() / "BAD.SAV", bad);
}

TEST(ScreenHandover, GuardLinesComeUnderWhatEndProgramLeft) {
  const Drive drive;
  put_bad_saved_game(drive);
  const auto state = drive.root() / "screen.state";
  auto result = drive.run_karvo(" ", {{"KARVO_SCREEN_STATE", state.string()}});
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");

  const auto screens = test_support::read_screen_log(drive.screen_log());
  ASSERT_GE(screens.size(), 2u);
  const ScreenSnapshot& menu_end = screens[screens.size() - 2];  // the menu program's last
  const ScreenSnapshot& prompt = screens.back();                 // the shell's, at its end
  SCOPED_TRACE(dump(prompt));
  EXPECT_EQ(row_of(menu_end, "not exited properly"), -1) << dump(menu_end);

  const int finding = row_of(prompt, "Bad saved game file:BAD.SAV");
  const int end = row_of(prompt, "End of program!");
  ASSERT_GT(finding, 0);
  EXPECT_GT(end, finding);
  EXPECT_EQ(row_of(prompt, "Exit condition:Error"), end + 1);
  // Everything the menu program left is still there, in its colours, moved
  // up as far as the shell's lines scrolled the whole screen (the menu's
  // text window ends with the menu program).
  const int scrolled = row_of(menu_end, "End of program!") - end;
  ASSERT_GE(scrolled, 0);
  for (int r = scrolled; r <= end + 1 + scrolled; ++r) {
    EXPECT_EQ(prompt.text[r - scrolled], menu_end.text[r]) << "menu row " << r + 1;
    EXPECT_EQ(prompt.attributes[r - scrolled], menu_end.attributes[r]) << "menu row " << r + 1;
  }
  // end_program's 80 blanks leave the cursor on the last column: the first
  // character of the shell's line lands there and the rest wraps, as on a
  // terminal.
  const int blanks = end + 2;
  EXPECT_EQ(prompt.text[blanks], std::string(79, ' ') + "K");
  EXPECT_EQ(trimmed(prompt.text[blanks + 1]), "arvo was not exited properly. Push Q");
  EXPECT_EQ(trimmed(prompt.text[blanks + 2]), "to exit it.");
  // The shell writes light grey on black, whatever colours the menu used.
  EXPECT_EQ(prompt.attributes[blanks + 1].substr(0, 8), "07070707");
  EXPECT_EQ(prompt.cursor_row, blanks + 4);
  EXPECT_EQ(prompt.cursor_column, 1);
}

TEST(ScreenHandover, FarewellClearsTheScreenAndSaysGoodbyeAtTheTop) {
  Drive drive;
  const auto state = drive.root() / "screen.state";
  // New worlds, new saved games, then Q at the menu.
  auto result = drive.run_karvo("  Q", {{"KARVO_SCREEN_STATE", state.string()}});
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;

  const auto screens = test_support::read_screen_log(drive.screen_log());
  ASSERT_GE(screens.size(), 2u);
  EXPECT_GE(row_of(screens[screens.size() - 2], "Exit condition:Quitted"), 0);
  const ScreenSnapshot& prompt = screens.back();
  SCOPED_TRACE(dump(prompt));
  EXPECT_EQ(trimmed(prompt.text[0]), "Thank you for using KARVO!");
  for (std::size_t r = 1; r < prompt.text.size(); ++r) EXPECT_EQ(trimmed(prompt.text[r]), "") << "row " << r + 1;
  EXPECT_EQ(prompt.cursor_row, 2);
  EXPECT_EQ(prompt.cursor_column, 1);
}

// Without the variable nothing changes: the menu program's last snapshot
// ends the log, as before.
TEST(ScreenHandover, WithoutTheVariableTheLogEndsWithTheMenuProgram) {
  const Drive drive;
  put_bad_saved_game(drive);
  auto result = drive.run_karvo(" ");
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  const auto screens = test_support::read_screen_log(drive.screen_log());
  ASSERT_FALSE(screens.empty());
  EXPECT_GE(row_of(screens.back(), "Exit condition:Error"), 0) << dump(screens.back());
  EXPECT_EQ(row_of(screens.back(), "not exited properly"), -1) << dump(screens.back());
  EXPECT_NE(result.output.find("Karvo was not exited properly. Push Q"), std::string::npos) << result.output;
}

// A fatal error report stays on the screen too: the menu program started
// without karvo.cfg reports it and ends, and the shell's message for the
// missing cont.bat comes under the report.
TEST(ScreenHandover, FatalErrorReportStaysUnderTheShellsNextLine) {
  Drive drive;
  for (const char* name : {"KARVO.CFG", "CONT.BAT"}) {
    if (const auto file = find_entry(drive.menu(), name); !file.empty()) fs::remove(file);
  }
  const auto state = drive.root() / "screen.state";
  auto result = drive.run_karvo(" ", {{"KARVO_SCREEN_STATE", state.string()}});
  const auto screens = test_support::read_screen_log(drive.screen_log());
  ASSERT_GE(screens.size(), 1u) << result.output << result.errors;
  const ScreenSnapshot& prompt = screens.back();
  SCOPED_TRACE(dump(prompt));
  const int report = row_of(prompt, "Hit any key to return to system");
  const int shell = row_of(prompt, "Bad command or file name");
  EXPECT_GE(row_of(prompt, "File not found in "), 0);
  ASSERT_GE(report, 0);
  EXPECT_GT(shell, report);
}

// Programs started by the outermost shell write into the same state, but
// only what reaches the screen: output redirected into a file is not shown,
// and only the outermost program adds a snapshot to the log.
TEST(ScreenHandover, NestedTextProgramsWriteWhatReachesTheScreenAndOnlyTheOutermostLogs) {
  test_support::TestDrive drive(test_support::TestDrive::Layout::kit);
  const fs::path& root = drive.root();
  test_support::write_file(root / "IN.TXT", "pear\r\napple\r\n");
  test_support::write_file(root / "SHOW.BAT",
                           "@echo off\r\n"
                           "echo first\r\n"
                           "C:\\DOS\\SORT.EXE < C:\\IN.TXT\r\n"          // on the screen
                           "C:\\DOS\\SORT.EXE < C:\\IN.TXT > C:\\OUT.TXT\r\n"  // into a file
                           "echo hidden > C:\\ECHO.TXT\r\n"
                           "nosuchprogram\r\n"                           // a message on the screen
                           "echo last\r\n");
  const auto run = drive.run(root / "COMMAND.COM", {"/C", "SHOW"}, "", root,
                             {{"KARVO_SCREEN_STATE", (drive.work() / "screen.state").string()}});
  const auto& result = run.result;
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;

  const auto& screens = run.screens;
  ASSERT_EQ(screens.size(), 1u) << "a nested program logged a snapshot of its own";
  const ScreenSnapshot& screen = screens.front();
  SCOPED_TRACE(dump(screen));
  const std::vector<std::string> expected = {"first", "apple", "pear", "Bad command or file name", "last", ""};
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(trimmed(screen.text[r]), expected[r]) << "row " << r + 1;
  EXPECT_EQ(test_support::read_file(root / "OUT.TXT"), "apple\r\npear\r\n");
}

// A state file that holds no screen (another file named by mistake, or one
// cut short) is reported once and replaced by a screen that starts blank.
TEST(ScreenHandover, AFileWithoutAScreenIsReportedAndStartsBlank) {
  test_support::TestDrive drive(test_support::TestDrive::Layout::kit);
  const auto state = drive.work() / "screen.state";
  test_support::write_file(state, "not a screen\r\n");
  const auto run = drive.run(drive.root() / "COMMAND.COM", {"/C", "echo hello"}, "", drive.root(),
                             {{"KARVO_SCREEN_STATE", state.string()}});
  const auto& result = run.result;
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_EQ(result.output, "hello\r\n");
  EXPECT_NE(result.errors.find(state.string()), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << "reported more than once:\n" << result.errors;
  const auto& screens = run.screens;
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(trimmed(screens[0].text[0]), "hello");
  EXPECT_EQ(trimmed(screens[0].text[1]), "");
}

}  // namespace
}  // namespace scenarios
