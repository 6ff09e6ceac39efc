// The menu's keys beyond its help line: V shows the highlighted world's
// title screen in the menu's own screen (held against the stored screens
// that karvo show's test holds its output against: one drawing serves
// both), and / finds a world by a word of its name or title.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/menu/menu_fixture.h"
#include "tests/support/expected_screen.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace {

namespace fs = std::filesystem;
using menu_test::MenuDrive;
using menu_test::padded;
using menu_test::row_text;
using test_support::ScreenSnapshot;

// What a snapshot's sidebar (columns 61-80, below the game's name) says,
// its lines without their blanks, joined by " / ". The log writes UTF-8;
// the sidebar's texts are ASCII.
std::string sidebar(const ScreenSnapshot& screen) {
  std::string said;
  for (int row = 4; row <= 25; ++row) {
    const std::string& text = screen.text[static_cast<std::size_t>(row - 1)];
    // The board's 60 cells may be several bytes each: the sidebar is the last 20 characters.
    std::size_t at = text.size();
    for (int characters = 0; characters < 20 && at > 0;) {
      --at;
      if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++characters;
    }
    std::string line = text.substr(at);
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) said += (said.empty() ? "" : " / ") + line;
  }
  return said;
}

// Every file below the drive's root, with its bytes and time of change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> every_file(const fs::path& root) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    files[fs::relative(entry.path(), root).string()] = {
        entry.is_regular_file() ? test_support::read_file(entry.path()) : "(folder)",
        fs::last_write_time(entry.path())};
  return files;
}

TEST(WorldView, TheFixtureWorldsTitleScreensAsStoredAndTheMenuBackAsItWas) {
  const fs::path fixtures = test_support::fixtures_dir();
  if (fixtures.empty()) GTEST_SKIP() << "no real game files here";
  MenuDrive drive;
  drive.drive().pack("KARVO/WORLD.ZIP",
                     {{"DEMO30.ZZT", test_support::read_file(fixtures / "DEMO30.ZZT")},
                      {"TIMMY30.ZZT", test_support::read_file(fixtures / "TIMMY30.ZZT")}});
  drive.write("WORLDS", "DEMO30\r\nTIMMY30\r\n");
  drive.write("DESC", "");
  // V, a key back, down, v, a key back, quit.
  const auto run = drive.run("Vx2vxq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  ASSERT_GE(run.screens.size(), 6u);
  test_support::expect_stored_screen("show_demo30", test_support::picture_of(run.screens[1]));
  test_support::expect_stored_screen("show_timmy30", test_support::picture_of(run.screens[4]));
  // The menu exactly as it was: page, highlight, colours.
  EXPECT_EQ(test_support::picture_of(run.screens[2]).text,
            test_support::picture_of(run.screens[0]).text);
  EXPECT_EQ(test_support::picture_of(run.screens[2]).attributes,
            test_support::picture_of(run.screens[0]).attributes);
  EXPECT_EQ(test_support::picture_of(run.screens[5]).attributes,
            test_support::picture_of(run.screens[3]).attributes);
  EXPECT_EQ(menu_test::highlighted_rows(run.screens[5]), std::vector<int>{3});
}

TEST(WorldView, AWorldNotPackedYetWithItsSavedGamesAndTheDriveUnchanged) {
  MenuDrive drive;
  // Only in the ZZT directory, as before the next start packs it.
  drive.drive().put("ZZT/TOWN.ZZT", world_format::make_world({"TOWN", {"Town square"}, false}));
  drive.write("WORLDS", "WELCOME\r\nTOWN\r\n");
  drive.write("DESC", "TOWN\r\nThe old town\r\n");
  drive.write(
      "SAVES",
      "TOWN\r\nSG0001\r\nSAVED\r\nWELCOME\r\nSG0002\r\nMINE\r\ntown\r\nSG0003\r\nTOWN2\r\n");
  ASSERT_EQ(drive.run("q").result.exit_status, 0);
  const auto before = every_file(drive.root());

  const auto run = drive.run("2vxq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  ASSERT_GE(run.screens.size(), 3u);
  EXPECT_EQ(sidebar(run.screens[2]),
            "World: / TOWN / Title: / The old town / Board 0: / Town square / Saved games: / SAVED "
            "/ TOWN2");
  // Nothing on the drive changed, and no work file was written.
  auto after = every_file(drive.root());
  EXPECT_EQ(after.size(), before.size());
  for (const auto& [name, file] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after[name].first, file.first) << name;
  }
  EXPECT_EQ(after["ZZT/TOWN.ZZT"].second, before.at("ZZT/TOWN.ZZT").second);
}

TEST(WorldView, AWorldThatCannotBeReadIsOneLineAndAKeyReturns) {
  MenuDrive drive;
  const std::string town =
      world_format::make_world({"TOWN", world_format::default_board_names(5), false});
  drive.drive().pack("KARVO/WORLD.ZIP",
                     {{"TOWN.ZZT", town.substr(0, town.size() - 100)}, {"JUNK.ZZT", "no world"}});
  drive.write("WORLDS", "TOWN\r\nJUNK\r\nGONE\r\n");
  const auto run = drive.run("vx2vx2vxq");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  ASSERT_GE(run.screens.size(), 10u);
  EXPECT_EQ(row_text(run.screens[1], 25),
            padded("TOWN.ZZT cannot be read: the world is damaged (board 4 is cut short)."));
  EXPECT_EQ(row_text(run.screens[1], 2), row_text(run.screens[0], 2));  // the menu stays behind it
  EXPECT_EQ(row_text(run.screens[2], 25), padded(""));
  EXPECT_EQ(row_text(run.screens[4], 25),
            padded("JUNK.ZZT cannot be read: it is not a ZZT world."));
  EXPECT_EQ(row_text(run.screens[7], 25),
            padded("GONE.ZZT cannot be read: neither world.zip nor the ZZT directory holds it."));
  EXPECT_EQ(test_support::picture_of(run.screens[8]).attributes,
            test_support::picture_of(run.screens[6]).attributes);
}

// ------------------------------------------------------------ find

struct FindStep {
  std::string keys;    // typed
  int page;            // the page then (its first world number: 23 * (page - 1) + 1)
  int highlighted;     // the screen row of the highlight
  std::string bottom;  // the bottom line
};

TEST(WorldFind, TheHighlightFollowsTheTextTypedAcrossPagesAndWraps) {
  MenuDrive drive;
  // 30 worlds W1..W30; a few with titles; W26 is on page 2.
  drive.write_numbered_worlds(30);
  drive.write("DESC", "W5\r\nThe Castle of Doom\r\nW26\r\nCastle Weavia\r\nW12\r\nTown of ZZT\r\n");
  const std::vector<FindStep> steps = {
      {"/", 1, 2, "Find:"},
      {"c", 1, 6, "Find: c"},                   // in a title: W5's
      {"ast", 1, 6, "Find: cast"},              // W5 still holds it
      {"le w", 2, 4, "Find: castle w"},         // across a page: W26's title
      {"x", 2, 4, "No world holds castle wx"},  // no world: the highlight stays
      {"\b", 2, 4, "Find: castle w"},           // Backspace
      {"\r", 2, 4, ""},                         // ENTER leaves the highlight there
      {"/w1", 1, 2, "Find: w1"},                // from W26 on, wrapping at the end: W1
      {"\x1b", 2, 4, ""},                       // Escape puts it back
      {"/\r", 2, 4, ""},                        // the repeat of "castle w": W26 is the only one
      {"/zzt\r", 1, 13, ""},                    // in a title, back on page 1: W12
      {"/W3\r", 2, 8, ""},                      // in a name, from W12 on: W30
      {"/\r", 1, 4, ""},                        // the repeat, wrapping: W3
      {"/\r", 2, 8, ""},                        // and W30 again
  };
  std::string keys;
  for (const FindStep& step : steps) keys += step.keys;
  const auto run = drive.run(keys + "q");
  ASSERT_EQ(run.result.exit_status, 0) << run.result.errors;
  // A snapshot is logged before each key is read: after the first n keys,
  // the screen is snapshot n.
  std::size_t typed = 0;
  for (const FindStep& step : steps) {
    SCOPED_TRACE("after " + step.keys);
    typed += step.keys.size();
    ASSERT_LT(typed, run.screens.size());
    const ScreenSnapshot& screen = run.screens[typed];
    const std::string first = "W" + std::to_string(23 * (step.page - 1) + 1);
    EXPECT_EQ(row_text(screen, 2).substr(0, first.size() + 1), first + " ");
    EXPECT_EQ(menu_test::highlighted_rows(screen), std::vector<int>{step.highlighted});
    EXPECT_EQ(row_text(screen, 25), padded(step.bottom));
  }
  // The menu's own lines stay: the help line.
  EXPECT_EQ(row_text(run.screens[typed], 1), menu_test::help_line);
}

}  // namespace
