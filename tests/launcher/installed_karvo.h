#pragma once
// The karvo command as a player gets it, for the tests of the launcher:
// installed into a prefix of its own from this build, run headless on a
// drive folder of a player's with a home of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace launcher_test {

namespace fs = std::filesystem;

// The setup program's four answers as a player types them: menu, ZZT,
// archiver and sort directories.
inline const std::string setup_answers = "C:\\KARVO\rC:\\ZZT\rC:\\PKWARE\rC:\\DOS\r";
// The question asked before a folder that is not there yet, or empty, is
// made a drive: nothing is laid out before its yes.
inline const std::string new_drive_question = "Make it a new drive with Karvo on it? [Y/n]";
// The question a new drive is asked before the setup runs.
inline const std::string usual_answers_question = "Set up with C:\\KARVO, C:\\ZZT, C:\\PKWARE, C:\\DOS? [Y/n]";

class InstalledKarvo : public ::testing::Test {
 protected:
  // One installation for all tests of this process, as `cmake --install`
  // makes it from the build.
  static void SetUpTestSuite() {
    prefix_ = new test_support::TempDir;
    auto result = test_support::run(KARVO_CMAKE_COMMAND, {"--install", test_support::bin_dir().parent_path().string(),
                                                          "--prefix", prefix_->path().string()});
    install_failure_ = result.exit_status == 0 ? "" : result.output + result.errors;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(install_failure_, "") << "cmake --install failed";
    fs::create_directories(home());
  }

  static fs::path prefix() { return prefix_->path(); }
  fs::path home() const { return tmp_ / "home"; }
  fs::path remembered() const { return home() / ".config" / "karvo" / "config"; }

  test_support::RunResult karvo(const std::vector<std::string>& arguments, const std::string& input = "",
                                const std::map<std::string, std::string>& environment = {}) const {
    return test_support::run(prefix() / "bin" / "karvo", arguments, karvo_options(input, environment));
  }
  // How karvo() runs the command: in the test's folder, headless, with a home of its own.
  test_support::RunOptions karvo_options(const std::string& input = "",
                                         const std::map<std::string, std::string>& environment = {}) const {
    test_support::RunOptions options;
    options.working_directory = tmp_.path();
    options.environment = {{"HOME", home().string()}, {"KARVO_CONSOLE", "headless"}};
    for (const auto& [name, value] : environment) options.environment[name] = value;
    options.unset = {"XDG_CONFIG_HOME", "KARVO_DRIVE_C", "KARVO_SCREEN_LOG", "KARVO_SCREEN_STATE", "COMSPEC"};
    options.input = input;
    return options;
  }

  // A first start on `drive` that makes it a drive (when it is new) and
  // takes the usual setup answers.
  void set_up(const fs::path& drive) const {
    auto first = karvo({drive.string()}, "\r\r");
    ASSERT_EQ(first.exit_status, 0) << first.output << first.errors;
  }

  test_support::TempDir tmp_;

 private:
  static inline test_support::TempDir* prefix_ = nullptr;
  static inline std::string install_failure_;
};

}  // namespace launcher_test
