// The suite in a real terminal (tmux) the way a player's window really is:
// too small for the screen, or left with Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/scenarios/scenario_drive.h"
#include "tests/scenarios/virtual_display.h"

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
// emulator (none named, or a DISPLAY left over from a session that has
// ended, where dosbox would draw its window as text art into its log, out
// of the player's reach): the player is told so, and after a key the batch file goes
// on, so the menu comes back and packs the world away again.
TEST(TerminalWithoutDisplay, ADosGameIsRefusedClearlyAndTheMenuComesBack) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  const std::string gone = gone_display();
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::string why_none;
  };
  const Case cases[] = {
      {"no display named", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"a display gone away", {{"DISPLAY", gone}, {"WAYLAND_DISPLAY", ""}},
       "DISPLAY is " + gone + ", but dosbox could not open a window there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    fs::remove(drive.zzt() / "ZZT.EXE");
    test_support::write_file(drive.zzt() / "ZZT.COM", std::string("\xB8\x00\x4C\xCD\x21", 5));  // exit 0
    auto terminal = start_in_terminal(drive, 80, 25, c.environment);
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
    EXPECT_NE(screen.find("ZZT.COM is a DOS program; it runs in dosbox, which needs a graphical display, and "
                          "there is none here (" + c.why_none),
              std::string::npos)
        << terminal.last_capture();
    EXPECT_FALSE(find_entry(drive.menu(), "CLEANUP").empty());
    terminal.type(" ");
    ASSERT_TRUE(terminal.wait_for("ENTER-Play,Q-Quit")) << terminal.last_capture();
    EXPECT_TRUE(find_entry(drive.menu(), "CLEANUP").empty());
    terminal.type("Q");
    ASSERT_TRUE(terminal.wait_for(ended + "0")) << terminal.last_capture();
  }
}

// A DOS sort in the sort directory, and no display: its input and output
// are both files, so it needs no window and runs in the emulator all the
// same; the world list comes back sorted.
TEST(TerminalWithoutDisplay, TheDosSortRunsWithoutAWindow) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  Drive drive;
  if (const auto why = use_the_dos_sort(drive); !why.empty()) GTEST_SKIP() << why;
  auto terminal = start_in_terminal(drive, 80, 25, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  for (const char* text : {"New ZZT games found!", "New saved games found!"}) {
    ASSERT_TRUE(terminal.wait_for(text)) << terminal.last_capture();
    terminal.type(" ");
  }
  ASSERT_TRUE(terminal.wait_for("ENTER-Play,Q-Quit")) << terminal.last_capture();
  EXPECT_EQ(read_entry(drive.menu(), "WORLDS"), "CASTLE\r\nCAVES\r\nFOREST\r\nWELCOME\r\n");
  terminal.type("Q");
  ASSERT_TRUE(terminal.wait_for(ended + "0")) << terminal.last_capture();
}

// A DOS game that runs for two seconds (BIOS ticks) and ends: in a real
// window, on a display of the test's own.
const std::string two_second_game(
    "\xB8\x40\x00\x8E\xC0\x26\x8B\x1E\x6C\x00"  // es = 40h; bx = the tick count
    "\xFB\xF4\x26\xA1\x6C\x00\x29\xD8"          // sti; hlt; ax = ticks since
    "\x83\xF8\x24\x72\xF3"                        // until 36 (two seconds) have passed
    "\xB8\x00\x4C\xCD\x21",                       // exit 0
    28);

// While the game has the dosbox window, the terminal says so under the
// menu's last line; and with sound off the emulator opens no sound system,
// whose complaints would otherwise fill DOSBOX.LOG (and a failure report).
TEST(TerminalWithAWindow, TheTerminalPointsToTheWindowAndTheLogHoldsNoSoundLines) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  if (!fs::exists("/usr/bin/dosbox")) GTEST_SKIP() << "dosbox is not installed";
  if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay display;
  Drive drive;
  fs::remove(drive.zzt() / "ZZT.EXE");
  test_support::write_file(drive.zzt() / "ZZT.COM", two_second_game);
  auto terminal = start_in_terminal(drive, 80, 25, {{"DISPLAY", display.display()}, {"WAYLAND_DISPLAY", ""}});
  for (const char* text : {"New ZZT games found!", "New saved games found!"}) {
    ASSERT_TRUE(terminal.wait_for(text)) << terminal.last_capture();
    terminal.type(" ");
  }
  ASSERT_TRUE(terminal.wait_for("ENTER-Play,Q-Quit")) << terminal.last_capture();
  terminal.type("22\r");  // FOREST
  ASSERT_TRUE(terminal.wait_for("runs in the dosbox window")) << terminal.last_capture();
  // The note is the next line written, below the blank row the menu ends with.
  const auto rows = lines_of(terminal.capture());
  const auto success = std::find(rows.begin(), rows.end(), "Exit condition:Success.");
  ASSERT_NE(success, rows.end()) << terminal.last_capture();
  const auto next = std::find_if(success + 1, rows.end(), [](const std::string& row) { return !row.empty(); });
  ASSERT_NE(next, rows.end()) << terminal.last_capture();
  EXPECT_EQ(next - success, 2) << terminal.last_capture();
  EXPECT_EQ(*next, "ZZT.COM runs in the dosbox window; Karvo goes on when it ends.") << terminal.last_capture();

  // The game ends by itself and the menu comes back (the note goes with
  // the old screen).
  bool menu_back = false;
  for (int polls = 0; polls < 600 && !menu_back; ++polls) {
    const std::string screen = terminal.capture();
    menu_back = screen.find("ENTER-Play,Q-Quit") != std::string::npos &&
                screen.find("runs in the dosbox window") == std::string::npos;
    if (!menu_back) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(menu_back) << terminal.capture();
  terminal.type("Q");
  ASSERT_TRUE(terminal.wait_for(ended + "0")) << terminal.last_capture();
  const std::string log = read_entry(drive.path(""), "DOSBOX.LOG");
  EXPECT_NE(log.find("DOSBox version"), std::string::npos) << log;
  EXPECT_EQ(log.find("ALSA"), std::string::npos) << log;
}

}  // namespace
}  // namespace scenarios
