// scripts/demo as a tool: a usage text for --help, and --fresh saying what
// it throws away and asking first. Neither needs the build it would start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;

const fs::path demo = test_support::source_dir() / "scripts" / "demo";

TEST(DemoScript, HelpPrintsAUsageText) {
  const auto result = test_support::run("/bin/bash", {demo.string(), "--help"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output.rfind("Usage: scripts/demo [--fresh [--yes]] [--help]\n", 0), 0u) << result.output;
  EXPECT_NE(result.output.find("--fresh"), std::string::npos);
  EXPECT_EQ(result.output.find('#'), std::string::npos) << "lines of the script:\n" << result.output;
  EXPECT_EQ(test_support::run("/bin/bash", {demo.string(), "--frsh"}).exit_status, 2);
}

// The scripts build in build/ (RelWithDebInfo) and build-sanitize/; the
// README's install recipe (Release) has a folder of its own, so that
// switching between the two rebuilds nothing.
TEST(DemoScript, TheReadmesInstallRecipeBuildsInAFolderOfItsOwn) {
  const std::string readme = test_support::read_file(test_support::source_dir() / "README.md");
  std::vector<std::string> folders;  // of every cmake -B, --install and cpack in the recipe
  for (const std::string& marker : {std::string("cmake -S . -B "), std::string("cmake --install "),
                                    std::string("(cd ")}) {
    for (std::size_t at = readme.find(marker); at != std::string::npos; at = readme.find(marker, at + 1)) {
      const std::size_t start = at + marker.size();
      folders.push_back(readme.substr(start, readme.find_first_of(" )", start) - start));
    }
  }
  ASSERT_EQ(folders.size(), 3u) << readme;
  for (const std::string& folder : folders) {
    EXPECT_EQ(folder, folders.front());
    EXPECT_NE(folder, "build");
    EXPECT_NE(folder, "build-sanitize");
  }
  EXPECT_NE(readme.find("./" + folders.front() + "/karvo_*.deb"), std::string::npos) << readme;
}

TEST(DemoScript, FreshSaysWhatGoesAndAsksFirst) {
  if (!test_support::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  test_support::TempDir tmp;
  const fs::path drive = tmp / "demo";
  test_support::write_file(drive / "KARVO" / "WORLDS", "CASTLE\r\nFOREST\r\nWELCOME\r\n");
  test_support::write_file(drive / "KARVO" / "DESC", "CASTLE\r\nMy castle\r\n");
  test_support::write_file(drive / "KARVO" / "SAVES", "FOREST\r\nSG0001\r\nADVENT\r\nWELCOME\r\nSG0000\r\nSAVED\r\n");
  test_support::Tmux terminal("/bin/sh", {"-c", "'" + demo.string() + "' --fresh; echo \"status=$?\"; sleep 60"},
                              {{"KARVO_DEMO_DIR", drive.string()}});
  ASSERT_TRUE(terminal.wait_for("Throw it away? [y/N]")) << terminal.last_capture();
  EXPECT_NE(terminal.capture().find("3 worlds, 1 titles and 2 saved games"), std::string::npos)
      << terminal.last_capture();
  terminal.type("n\r");
  ASSERT_TRUE(terminal.wait_for("status=1")) << terminal.last_capture();
  EXPECT_NE(terminal.capture().find("Nothing was thrown away."), std::string::npos) << terminal.last_capture();
  EXPECT_TRUE(fs::exists(drive / "KARVO" / "WORLDS"));
}

}  // namespace
