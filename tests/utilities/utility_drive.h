#pragma once
// A drive laid out by make-drive for running the utilities end to end:
// headless, keys on standard input, screens logged. Header only, shared by
// the utilities' test files.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace utility_test {

namespace fs = std::filesystem;

// The configuration a set-up drive holds.
inline const std::string setup_config = "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\r\n";

struct UtilityRun {
  test_support::RunResult result;
  std::vector<test_support::ScreenSnapshot> screens;

  const test_support::ScreenSnapshot& final_screen() const {
    if (screens.empty()) throw std::runtime_error("no screen was logged");
    return screens.back();
  }
  // The text rows (1-25) of the final screen with trailing blanks removed.
  std::vector<std::string> rows() const {
    std::vector<std::string> rows;
    for (std::string row : final_screen().text) {
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
  // How many rows of the final screen read exactly `text`.
  long count_rows(const std::string& text) const {
    auto all = rows();
    return std::count(all.begin(), all.end(), text);
  }
  // The 1-based number of the first row reading exactly `text`, or 0.
  int row_of(const std::string& text) const {
    auto all = rows();
    auto it = std::find(all.begin(), all.end(), text);
    return it == all.end() ? 0 : static_cast<int>(it - all.begin()) + 1;
  }
  // Whether any row of the final screen holds `text`.
  bool shows(const std::string& text) const {
    for (const auto& row : rows()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The attribute cells of a row's first `length` columns, as the screen
  // log writes them ("71" for 1 on 15).
  std::string attributes(int row, std::size_t length) const {
    return final_screen().attributes.at(static_cast<std::size_t>(row - 1)).substr(0, 2 * length);
  }
};

// A row of `length` cells of one attribute.
inline std::string cells(const std::string& attribute, std::size_t length) {
  std::string row;
  for (std::size_t i = 0; i < length; ++i) row += attribute;
  return row;
}

class UtilityDrive {
 public:
  UtilityDrive() { test_support::make_drive(root()); }

  const fs::path& root() const { return root_.path(); }
  fs::path karvo() const { return root() / "KARVO"; }

  // Files of the menu directory by host name (the drive stores capitals).
  void write(const std::string& name, const std::string& bytes) const {
    test_support::write_file(karvo() / name, bytes);
  }
  std::string read(const std::string& name) const { return test_support::read_file(karvo() / name); }
  bool exists(const std::string& name) const { return fs::exists(karvo() / name); }

  // What karvoset leaves: karvo.cfg and the archives under .zip.
  void set_up() const {
    write("KARVO.CFG", setup_config);
    fs::rename(karvo() / "WORLD.WAR", karvo() / "WORLD.ZIP");
    fs::rename(karvo() / "SAVES.WAR", karvo() / "SAVES.ZIP");
  }

  // Replaces an archive of the menu directory by one holding `members`
  // (name and bytes), packed with Info-ZIP's zip.
  void make_archive(const std::string& archive, const std::map<std::string, std::string>& members) const {
    const fs::path staging = work_.path() / ("staging-" + archive);
    fs::remove_all(staging);
    fs::create_directories(staging);
    std::vector<std::string> arguments = {"-q", "-X", (karvo() / archive).string()};
    for (const auto& [name, bytes] : members) {
      test_support::write_file(staging / name, bytes);
      arguments.push_back(name);
    }
    fs::remove(karvo() / archive);
    test_support::RunOptions options;
    options.working_directory = staging;
    auto packed = test_support::run("/usr/bin/zip", arguments, options);
    if (packed.exit_status != 0) throw std::runtime_error("zip failed: " + packed.output + packed.errors);
  }

  // The member names of an archive of the menu directory, in stored order.
  std::vector<std::string> members(const std::string& archive) const {
    auto listed = test_support::run("/usr/bin/zipinfo", {"-1", (karvo() / archive).string()});
    std::vector<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) names.push_back(line);
    }
    return names;
  }
  // One member's bytes.
  std::string member(const std::string& archive, const std::string& name) const {
    return test_support::run("/usr/bin/unzip", {"-p", (karvo() / archive).string(), name}).output;
  }

  // Runs `program` (a host path on the drive) with `arguments`, the
  // current directory `directory` (a host folder on the drive), `keys` on
  // standard input and extra environment entries.
  UtilityRun run(const fs::path& program, const std::vector<std::string>& arguments,
                 const std::string& keys, const fs::path& directory,
                 const std::map<std::string, std::string>& environment = {}) const {
    const fs::path log = work_.path() / "screen.log";
    fs::remove(log);
    test_support::RunOptions options;
    options.working_directory = directory;
    options.environment = {{"KARVO_DRIVE_C", root().string()},
                           {"KARVO_CONSOLE", "headless"},
                           {"KARVO_SCREEN_LOG", log.string()}};
    for (const auto& [key, value] : environment) options.environment[key] = value;
    options.unset = {"COMSPEC"};
    options.input = keys;
    UtilityRun run;
    run.result = test_support::run(program, arguments, options);
    if (fs::exists(log)) run.screens = test_support::read_screen_log(log);
    return run;
  }

  // Runs one of the menu directory's programs (QUINTEL.EXE ...) there.
  UtilityRun run_utility(const std::string& program, const std::string& keys) const {
    return run(karvo() / program, {}, keys, karvo());
  }

 private:
  test_support::TempDir root_;
  test_support::TempDir work_;
};

}  // namespace utility_test
