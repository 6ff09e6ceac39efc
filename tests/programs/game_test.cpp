// The game stand-in run as the menu's batch file runs it: in the ZZT
// directory of a drive, loading the world that zzt.cfg names, saving games
// with S and ending with Q.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace {

namespace fs = std::filesystem;

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(zzt_dir());
    test_support::write_file(zzt_dir() / "zzt.cfg", "TOWN\r\n");
    // The header name differs from the base name TOWN, so a test can tell which of the two the
    // screen shows. The title board counts as a board, hence three in all.
    world_ = world_format::make_world({"Old Town", {"Town square", "Market", "Gate"}, false});
    test_support::write_file(zzt_dir() / "TOWN.ZZT", world_);
  }

  fs::path zzt_dir() const { return tmp_ / "ZZT"; }

  // Runs the program once, with `keys` as its whole input, so a sequence should end in Q. The log
  // lies beside the ZZT directory, not in it.
  test_support::RunResult play(const std::string& keys) {
    test_support::RunOptions options;
    options.working_directory = zzt_dir();
    options.environment = {{"KARVO_CONSOLE", "headless"},
                           {"KARVO_SCREEN_LOG", (tmp_ / "screen.log").string()},
                           {"KARVO_DRIVE_C", tmp_.path().string()}};
    options.input = keys;
    return test_support::run(test_support::bin_dir() / "zzt", {}, options);
  }

  // True when some snapshot of the run shows `text`.
  bool screen_showed(const std::string& text) const {
    // A run that logged nothing counts as not showing the text, so the caller's expectation fails
    // instead of the read.
    if (!fs::exists(tmp_ / "screen.log")) return false;
    // Every snapshot is searched, so text that was later overwritten still counts, but it must lie
    // within one screen line.
    for (const auto& snapshot : test_support::read_screen_log(tmp_ / "screen.log"))
      for (const auto& line : snapshot.text)
        if (line.find(text) != std::string::npos) return true;
    return false;
  }

  test_support::TempDir tmp_;
  std::string world_;
};

TEST_F(GameTest, ShowsTheWorldThatZztCfgNames) {
  auto result = play("Q");
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_TRUE(screen_showed("Old Town"));     // the header name, not the file name
  EXPECT_TRUE(screen_showed("TOWN.ZZT"));
  EXPECT_TRUE(screen_showed("Boards:      3"));
  EXPECT_TRUE(screen_showed("Town square"));  // the title board
}

TEST_F(GameTest, SavesUnderTheTypedNameAsTheGameDoes) {
  struct Case {
    const char* what;
    std::string keys;
    const char* file;
  };
  // In each case S opens the name prompt, \r accepts the name and Q quits. The last one starts
  // from the default SAVED: two backspaces leave SAV, and 1 makes it SAV1.
  const std::vector<Case> cases = {
      {"typed name", "SMYGAME\rQ", "MYGAME.SAV"},
      {"default name", "S\rQ", "SAVED.SAV"},
      {"small letters become capitals", "sab-1\rq", "AB-1.SAV"},
      {"at most 8 characters", "SABCDEFGHIJ\rQ", "ABCDEFGH.SAV"},
      {"other characters ignored", "SA.B_C D\rQ", "ABCD.SAV"},
      {"backspace", "SABX\bC\rQ", "ABC.SAV"},
      {"backspace edits the default", "S\b\b1\rQ", "SAV1.SAV"},
  };
  // One expected value serves all cases, because the typed name decides only the file name and not
  // the bytes.
  std::string saved = world_format::make_saved_game(world_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = play(c.keys);
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    ASSERT_TRUE(fs::exists(zzt_dir() / c.file));
    EXPECT_EQ(test_support::read_file(zzt_dir() / c.file), saved);
    EXPECT_TRUE(screen_showed(std::string("Saved ") + c.file));
    // Both the save and the log go, so that no case can pass on what an earlier one left behind.
    fs::remove(zzt_dir() / c.file);
    fs::remove(tmp_ / "screen.log");
  }
}

TEST_F(GameTest, SavingOverAnExistingSaveReplacesIt) {
  // Longer than the new save, so a save that only overwrote would leave a tail.
  test_support::write_file(zzt_dir() / "MYGAME.SAV", std::string(5000, 'x'));
  // The first save replaces the long file, the second one the game just written in the same run.
  auto result = play("SMYGAME\rSMYGAME\rQ");
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(test_support::read_file(zzt_dir() / "MYGAME.SAV"), world_format::make_saved_game(world_));
}

TEST_F(GameTest, AnEmptyNameSavesNothing) {
  // Five backspaces use up the five letters of the default SAVED, so \r confirms an empty name.
  auto result = play("S\b\b\b\b\b\rQ");
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_TRUE(screen_showed("Not saved."));
  for (const auto& entry : fs::directory_iterator(zzt_dir()))
    EXPECT_NE(entry.path().extension(), ".SAV") << entry.path();
}

TEST_F(GameTest, AWorldThatCannotBeLoadedEndsWithAMessage) {
  struct Case {
    const char* what;
    std::string cfg;           // zzt.cfg, or empty for none
    std::string world;         // TOWN.ZZT's bytes, or empty for none
    const char* message;
  };
  std::string good = world_format::make_world({"TOWN", {"T"}, false});
  const std::vector<Case> cases = {
      {"missing world", "GONE\r\n", good, "ZZT: cannot load world GONE.ZZT: file not found"},
      {"truncated world", "TOWN\r\n", good.substr(0, 600), "ZZT: cannot load world TOWN.ZZT:"},
      {"not a world", "TOWN\r\n", std::string(900, 'a'), "ZZT: cannot load world TOWN.ZZT:"},
      {"no zzt.cfg", "", good, "ZZT: cannot read zzt.cfg: file not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp has written a zzt.cfg, so it must go first for the case that wants none.
    fs::remove(zzt_dir() / "zzt.cfg");
    if (!c.cfg.empty()) test_support::write_file(zzt_dir() / "zzt.cfg", c.cfg);
    test_support::write_file(zzt_dir() / "TOWN.ZZT", c.world);
    auto result = play("Q");
    EXPECT_NE(result.exit_status, 0);
    EXPECT_TRUE(screen_showed(c.message));
    // Two cases expect the same message, so a log left from the first could satisfy the second.
    fs::remove(tmp_ / "screen.log");
  }
}

TEST_F(GameTest, SavesARealWorldWithItsHeaderName) {
  auto dir = test_support::fixtures_dir();
  if (dir.empty()) GTEST_SKIP() << "no real game files here";
  fs::copy_file(dir / "DEMO30.ZZT", zzt_dir() / "DEMO30.ZZT");
  // The copy can inherit a read-only mode from the fixture; this adds the owner's write bit and
  // keeps the others.
  fs::permissions(zzt_dir() / "DEMO30.ZZT", fs::perms::owner_write, fs::perm_options::add);
  test_support::write_file(zzt_dir() / "zzt.cfg", "DEMO30\r\n");
  auto result = play("SDEMO\rQ");
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_TRUE(screen_showed("Boards:      16"));
  auto saved = test_support::read_file(zzt_dir() / "DEMO.SAV");
  auto info = world_format::read_world(saved);
  EXPECT_EQ(info.name, "DEMO");
  EXPECT_TRUE(info.saved);
  // The expected bytes come from the fixture itself, not from the copy that the program had within
  // reach.
  EXPECT_EQ(saved, world_format::make_saved_game(test_support::read_file(dir / "DEMO30.ZZT")));
}

}  // namespace
