#pragma once
// The drive the utilities' tests run on: the one test drive, with the
// menu directory's files by name and the checks of a run's final screen.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_drive.h"
#include "tests/support/test_support.h"

namespace utility_test {

namespace fs = std::filesystem;

// The configuration a set-up drive holds.
inline const std::string& setup_config = test_support::installed_config;

// A run and what its final screen shows.
struct UtilityRun : test_support::DriveRun {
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

// The kit as make-drive delivers it; set_up() makes it what karvoset leaves.
class UtilityDrive : public test_support::TestDrive {
 public:
  UtilityDrive() : TestDrive(Layout::kit) {}

  fs::path karvo() const { return path("KARVO"); }

  // Files of the menu directory by host name (the drive stores capitals).
  void write(const std::string& name, const std::string& bytes) const { put("KARVO/" + name, bytes); }
  std::string read(const std::string& name) const { return get("KARVO/" + name); }
  bool exists(const std::string& name) const { return has("KARVO/" + name); }

  // Replaces an archive of the menu directory by one holding `members`
  // (name and bytes).
  void make_archive(const std::string& archive, const std::map<std::string, std::string>& members) const {
    pack("KARVO/" + archive, {members.begin(), members.end()});
  }

  // The member names of an archive of the menu directory, in stored order.
  std::vector<std::string> members(const std::string& archive) const {
    return TestDrive::members("KARVO/" + archive);
  }
  // One member's bytes.
  std::string member(const std::string& archive, const std::string& name) const {
    return TestDrive::member("KARVO/" + archive, name);
  }

  // Runs `program` (a host path on the drive) with `arguments`, the
  // current directory `directory` (a host folder on the drive), `keys` on
  // standard input and extra environment entries.
  UtilityRun run(const fs::path& program, const std::vector<std::string>& arguments,
                 const std::string& keys, const fs::path& directory,
                 const std::map<std::string, std::string>& environment = {}) const {
    return {TestDrive::run(program, arguments, keys, directory, environment)};
  }

  // Runs one of the menu directory's programs (QUINTEL.EXE ...) there.
  UtilityRun run_utility(const std::string& program, const std::string& keys) const {
    return run(karvo() / program, {}, keys, karvo());
  }
};

}  // namespace utility_test
