// The suite in a real terminal (tmux) the way a player's window really is:
// too small for the screen, or left with Ctrl-C.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenarios/scenario_drive.h"

namespace scenarios {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// 80 x 24 is the common default window. A window closed during the game
// left cont.bat in its launch form (game, then karvo again): the refusal
// comes once and stays, the batch chain stops with a non-zero status, and
// the launch marker stays for the next start in a larger window.
TEST(TerminalTooSmall, RefusesOnceStopsTheBatchChainAndKeepsTheLaunchMarker) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  Drive drive;
  const std::string launch_form = "@echo off\r\ncd C:\\ZZT\r\nzzt\r\ncd C:\\KARVO\r\nkarvo\r\n";
  test_support::write_file(drive.menu() / "CONT.BAT", launch_form);
  test_support::write_file(drive.menu() / "CLEANUP", "FOREST.ZZT\r\n");
  auto terminal = start_in_terminal(drive, 80, 24);
  ASSERT_TRUE(terminal.wait_for(ended)) << terminal.last_capture();
  const std::string screen = terminal.capture();
  EXPECT_EQ(count_of(screen, "Karvo needs a terminal window of at least 80x25 characters; this one is 80x24."), 1u)
      << screen;
  EXPECT_NE(screen.find("\nEnlarge the window and start Karvo again.\n" + ended + "130"), std::string::npos)
      << screen;
  EXPECT_EQ(test_support::read_file(drive.menu() / "CLEANUP"), "FOREST.ZZT\r\n");
  EXPECT_EQ(test_support::read_file(drive.menu() / "CONT.BAT"), launch_form);
}

// The lines of a capture.
std::vector<std::string> lines_of(const std::string& capture) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = capture.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(capture.substr(start, end - start));
  }
  return lines;
}

// The cursor is hidden while the menu waits for a key and shown while a
// title is typed; Ctrl-C at the menu gives the terminal back tidy: colours
// reset, the cursor shown, and the next output at column 1 of a fresh line
// below the menu, on rows without the menu's colours.
TEST(TerminalWaysOut, CtrlCAtTheMenuLeavesTheNextOutputOnAFreshLine) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  Drive drive;
  auto terminal = start_in_terminal(drive);
  for (const char* text : {"New ZZT games found!", "New saved games found!"}) {
    ASSERT_TRUE(terminal.wait_for(text)) << terminal.last_capture();
    terminal.type(" ");
  }
  ASSERT_TRUE(terminal.wait_for("ENTER-Play,Q-Quit")) << terminal.last_capture();
  EXPECT_EQ(terminal.pane_value("#{cursor_flag}"), "0");
  terminal.type("T");
  ASSERT_TRUE(terminal.wait_for("Enter new title:")) << terminal.last_capture();
  EXPECT_EQ(terminal.pane_value("#{cursor_flag}"), "1");
  terminal.type("Castle\r");
  ASSERT_TRUE(terminal.wait_for("CASTLE             Castle")) << terminal.last_capture();
  EXPECT_EQ(terminal.pane_value("#{cursor_flag}"), "0");

  terminal.press("C-c");
  ASSERT_TRUE(terminal.wait_for(ended)) << terminal.last_capture();
  EXPECT_EQ(terminal.pane_value("#{cursor_flag}"), "1");
  const auto lines = lines_of(terminal.capture(true));
  // The title bar and four worlds above; the status line in the terminal's
  // own colours (tmux writes a colour change where the menu's ends).
  ASSERT_GT(lines.size(), 6u) << terminal.last_capture();
  EXPECT_NE(lines[4].find("WELCOME"), std::string::npos) << terminal.last_capture();
  EXPECT_TRUE(lines[5] == ended + "130" || lines[5] == "\x1b[39m\x1b[49m" + ended + "130") << lines[5];
  for (std::size_t i = 6; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << "row " << i;
}

// The game is a DOS program, and there is no graphical display for the
// emulator: the player is told so, and after a key the batch file goes on,
// so the menu comes back and packs the world away again.
TEST(TerminalWithoutDisplay, ADosGameIsRefusedClearlyAndTheMenuComesBack) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  Drive drive;
  fs::remove(drive.zzt() / "ZZT.EXE");
  test_support::write_file(drive.zzt() / "ZZT.COM", std::string("\xB8\x00\x4C\xCD\x21", 5));  // exit 0
  auto terminal = start_in_terminal(drive, 80, 25, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  for (const char* text : {"New ZZT games found!", "New saved games found!"}) {
    ASSERT_TRUE(terminal.wait_for(text)) << terminal.last_capture();
    terminal.type(" ");
  }
  ASSERT_TRUE(terminal.wait_for("ENTER-Play,Q-Quit")) << terminal.last_capture();
  terminal.type("22\r");  // FOREST
  ASSERT_TRUE(terminal.wait_for("Press a key to go on...")) << terminal.last_capture();
  std::string screen = terminal.capture();
  for (auto& c : screen) {
    if (c == '\n') c = ' ';
  }
  EXPECT_NE(screen.find("ZZT.COM is a DOS program; it runs in dosbox, which needs a graphical display"),
            std::string::npos)
      << terminal.last_capture();
  EXPECT_FALSE(find_entry(drive.menu(), "CLEANUP").empty());
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for("ENTER-Play,Q-Quit")) << terminal.last_capture();
  EXPECT_TRUE(find_entry(drive.menu(), "CLEANUP").empty());
  terminal.type("Q");
  ASSERT_TRUE(terminal.wait_for(ended + "0")) << terminal.last_capture();
}

}  // namespace
}  // namespace scenarios
