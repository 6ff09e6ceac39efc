// The suite in a real terminal (tmux) the way a player's window really is:
// too small for the screen, or left with Ctrl-C.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace scenarios
