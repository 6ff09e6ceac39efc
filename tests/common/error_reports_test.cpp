#include "common/error_reports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/program.h"
#include "tests/common/scripted_keyboard.h"

namespace {

using common_test::row_text;
using common_test::ScriptedKeyboard;

TEST(FatalErrorReport, FormOfEachProgram) {
  struct Case {
    common::ProgramIdentity program;
    int code;
    const char* place;
    const char* line;
  };
  const Case cases[] = {
      {{"QUINTEL", false}, 53, "read_config", "File not found in module QUINTEL at address read_config"},
      {{"KARVOEXE", true}, 53, "start_up",
       "File not found in line No line number in module KARVOEXE at address start_up"},
      {{"TORMELD", false}, 99, "fix_saved_game", "Unprintable error in module TORMELD at address fix_saved_game"},
  };
  for (const auto& c : cases) {
    std::string log;
    platform::Console console(std::make_unique<ScriptedKeyboard>("xy", &log));
    console.screen().write("Configuration file loading...");
    const common::Place place(c.place);
    common::show_fatal_error_report(console, c.program, platform::RunTimeError(c.code));
    const auto& screen = console.screen();
    EXPECT_EQ(row_text(screen, 1), "Configuration file loading...");
    EXPECT_EQ(row_text(screen, 2), c.line);
    EXPECT_EQ(row_text(screen, 3), "Hit any key to return to system");
    EXPECT_EQ(screen.cursor_row(), 4);
    EXPECT_EQ(screen.cursor_column(), 1);
    // Keys typed ahead are thrown away before the one key is awaited.
    EXPECT_EQ(log.substr(0, 9), "[discard]") << log;
    EXPECT_NE(log.find("[end]"), std::string::npos) << "waited for a key after the discard";
  }
}

// A step's place lasts while it runs: its caller's place is back when it
// returns, and an error that leaves it keeps it for the report.
TEST(FatalErrorReport, PlaceOfTheRunningStep) {
  const common::Place outer("outer_step");
  {
    const common::Place inner("inner_step");
    EXPECT_EQ(common::current_place(), "inner_step");
  }
  EXPECT_EQ(common::current_place(), "outer_step");
  try {
    const common::Place failing("failing_step");
    throw platform::RunTimeError(53);
  } catch (const platform::RunTimeError&) {
    EXPECT_EQ(common::current_place(), "failing_step");
  }
}

TEST(FatalErrorReport, EndOfKeyboardInputDoesNotHang) {
  std::string log;
  platform::Console console(std::make_unique<ScriptedKeyboard>("", &log));
  common::show_fatal_error_report(console, {"BRANDOVE", false}, platform::RunTimeError(76));
  EXPECT_EQ(row_text(console.screen(), 3), "Hit any key to return to system");
}

// The frame of a program's main, run in a child process with no keyboard;
// the child exits with the status that main would return.
void run_without_keyboard(const std::function<void(platform::Console&)>& body) {
  if (!std::freopen("/dev/null", "r", stdin)) std::abort();
  std::exit(platform::run_program(0, nullptr, [&] { return common::run_screen_program({"KARVOEXE", true}, body); }));
}

TEST(ScreenProgramFrame, ExitStatusOfEachEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_without_keyboard([](platform::Console&) {}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run_without_keyboard([](platform::Console&) { throw platform::RunTimeError(53); }),
              ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(run_without_keyboard([](platform::Console& console) { console.read_key(); }),
              ::testing::ExitedWithCode(2),
              "KARVOEXE: the keyboard input ended while the program waited for a key\\.");
}

}  // namespace
