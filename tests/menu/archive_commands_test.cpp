// The archiver and sort commands as the menu program hands them to the
// command shell: the shown command line, its colours and the debug pause,
// and command lines refused when a configured name would change them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/menu/kit_drive.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace {

using namespace menu_kit;

std::string cells(const char* cell, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += cell;
  return text;
}

const std::string& row_attributes(const ScreenSnapshot& screen, const std::string& row_text) {
  const auto shown = rows(screen);
  const auto at = std::find(shown.begin(), shown.end(), row_text);
  if (at == shown.end()) {
    ADD_FAILURE() << "no row \"" << row_text << "\"";
    static const std::string none;
    return none;
  }
  return screen.attributes.at(static_cast<std::size_t>(at - shown.begin()));
}

TEST(ArchiveCommandsTest, PackingShowsItsLineInGreyAndPausesInDebugMode) {
  Drive drive;
  drive.put("ZZT/TOWN.ZZT", world_file("TOWN"));
  // A duplicate saved game: its key wait shows the screen after the packing.
  drive.put("ZZT/SAVED.SAV", saved_game("WELCOME"));
  auto run = drive.start("abcq", /*debug=*/true);
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;

  const std::string line = "C:\\PKWARE\\pkzip C:\\KARVO\\world @C:\\KARVO\\zztzip -m -ex";
  const auto& paused = waiting_at(run, "Press a key...");
  EXPECT_TRUE(shows_in_order(paused, {"Compressing games...", line, "Press a key..."}));
  EXPECT_EQ(row_attributes(paused, line).substr(0, line.size() * 2), cells("07", static_cast<int>(line.size())));
  EXPECT_EQ(row_attributes(paused, "Press a key...").substr(0, 28), cells("0F", 14));

  // After the archiver: foreground 1 on background 15, shown as 1 on 7.
  const auto& after = waiting_at(run, "Push a key...", 1);
  const std::string next = "Looking for new save games...";
  EXPECT_TRUE(shows_in_order(after, {"Press a key...", next}));
  EXPECT_EQ(row_attributes(after, next).substr(0, next.size() * 2), cells("71", static_cast<int>(next.size())));
  EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"TOWN.ZZT", "WELCOME.ZZT"}));
}

TEST(ArchiveCommandsTest, WithoutDebugModeThereIsNoPause) {
  Drive drive;
  drive.put("ZZT/TOWN.ZZT", world_file("TOWN"));
  auto run = drive.start("xq");  // "New ZZT games found!", then the menu
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  for (const auto& screen : run.screens) EXPECT_FALSE(shows(screen, "Press a key..."));
  EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"TOWN.ZZT", "WELCOME.ZZT"}));
}

TEST(ArchiveCommandsTest, SortingLeavesTheSameLinesInTheSortProgramsOrder) {
  Drive drive;
  drive.put("KARVO/WORLDS", "WELCOME\r\nzeta\r\nBeta\r\n");
  drive.put("ZZT/ALPHA.ZZT", world_file("ALPHA"));
  auto run = drive.start("xq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  // DOS sort order: small and capital letters compare equal.
  const std::string sorted = "ALPHA\r\nBeta\r\nWELCOME\r\nzeta\r\n";
  EXPECT_EQ(drive.get("KARVO/WORLDS"), sorted);
  EXPECT_EQ(drive.get("KARVO/SORTED"), sorted);
}

// Whatever the sort program does, the world list is never replaced by one
// that lacks a world: when its output is not the list's lines, the list
// stays as it was and the player is told why in one line.
TEST(ArchiveCommandsTest, ASortWhoseOutputIsNotTheListLeavesTheListWhole) {
  struct Case {
    const char* what;
    const char* sort;  // the body of C:\DOS\SORT.EXE; null: none there
    std::string told;
  };
  const std::string sort_in = "The sort in C:\\DOS gave back ";
  const Case cases[] = {
      {"a sort that fails", "exit 1\n", sort_in + "0 of 4 worlds; the world list stays unsorted."},
      {"no sort program", nullptr, sort_in + "0 of 4 worlds; the world list stays unsorted."},
      {"a sort that breaks off", "head -n 2\n", sort_in + "2 of 4 worlds; the world list stays unsorted."},
      {"a sort that adds a line", "cat; printf 'NOWORLD\\r\\n'\n",
       sort_in + "lines the world list lacks; it stays unsorted."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    const fs::path sort = drive.root() / "DOS" / "SORT.EXE";
    fs::remove(sort);
    if (c.sort) {
      test_support::write_file(sort, std::string("#!/bin/sh\n") + c.sort);
      fs::permissions(sort, fs::perms::owner_all);
    }
    drive.put("KARVO/WORLDS", "WELCOME\r\nzeta\r\nBeta\r\n");
    drive.put("ZZT/ALPHA.ZZT", world_file("ALPHA"));
    auto run = drive.start("xxq");  // "New ZZT games found!", the sort's message, the menu
    ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
    EXPECT_EQ(drive.get("KARVO/WORLDS"), "WELCOME\r\nzeta\r\nBeta\r\nALPHA\r\n");
    EXPECT_TRUE(shows_in_order(waiting_at(run, "Push a key...", 1), {"Sorting games...", c.told, "Push a key..."}));
    EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"ALPHA.ZZT", "WELCOME.ZZT"}));
  }
}

// A configured directory that would split or redirect a command line ends
// the run through the error report before that command runs.
TEST(ArchiveCommandsTest, ANameThatWouldChangeTheCommandIsRefused) {
  struct Case {
    const char* what;
    std::string config;
    std::string before;  // the row shown just before the report
  };
  const Case cases[] = {
      {"ZZT directory with a redirection", "C:\\ZZT >C:\\KARVO\\GOTCHA\r\nC:\\KARVO\r\nC:\\PKWARE\r\nNONE\r\n",
       "Reading ZZT directory..."},
      {"archiver directory with a blank", "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE x\r\nNONE\r\n", "Compressing games..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.put("KARVO/KARVO.CFG", c.config);
    const std::string town = world_file("TOWN");
    drive.put("ZZT/TOWN.ZZT", town);
    auto run = drive.start("xx");
    EXPECT_NE(run.result.exit_status, 0);
    ASSERT_FALSE(run.screens.empty());
    EXPECT_TRUE(shows_in_order(run.screens.back(), {c.before, "--ERROR--", "Code: 64"}));
    EXPECT_FALSE(drive.has("KARVO/GOTCHA"));
    // The refused command never reached the shell; only the listing (in
    // the second case) had run before it.
    for (const auto& ran : drive.commands()) EXPECT_EQ(ran.find("pkzip"), std::string::npos) << ran;
    if (c.before == "Reading ZZT directory...") {
      EXPECT_TRUE(drive.commands().empty());
    }
    EXPECT_EQ(drive.get("ZZT/TOWN.ZZT"), town);
    EXPECT_EQ(drive.members("WORLD.ZIP"), (std::vector<std::string>{"WELCOME.ZZT"}));
  }
}

}  // namespace
