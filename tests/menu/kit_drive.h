#pragma once
// The drive the menu program's step tests run on: laid out by make-drive and
// set up as the setup program leaves it, with a shell that logs every
// command line it is handed, and helpers to read screens and archives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_drive.h"
#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace menu_kit {

namespace fs = std::filesystem;
using test_support::ScreenSnapshot;

// A drive as make-drive lays it out, set up the way the setup program leaves
// it (with the sort and ZZT directories given), and the shell the menu
// program starts logging every command line it is handed.
class Drive : public test_support::TestDrive {
 public:
  explicit Drive(const std::string& sort_directory = "C:\\DOS",
                 const std::string& zzt_directory = "C:\\ZZT") {
    put("KARVO/KARVO.CFG",
        zzt_directory + "\r\nC:\\KARVO\r\nC:\\PKWARE\r\n" + sort_directory + "\r\n");
    // The shell the menu program starts: logs the directory it runs in and
    // its command line, then hands over to the drive's COMMAND.COM.
    const fs::path shell = root() / "SHELLLOG";
    test_support::write_file(shell, "#!/bin/sh\nprintf '%s|%s\\n' \"$(pwd)\" \"$KARVO_COMMAND_TAIL\" >> '" +
                                        (work() / "commands.log").string() + "'\nexec '" +
                                        (root() / "COMMAND.COM").string() + "' \"$@\"\n");
    fs::permissions(shell, fs::perms::owner_all);
  }

  // The command lines handed to the shell, as "DIRECTORY|LINE" with the DOS
  // form of the directory it ran in: C:\ZZT|ren *.sav *.hmb.
  std::vector<std::string> commands() const {
    std::vector<std::string> result;
    if (!fs::exists(work() / "commands.log")) return result;
    std::istringstream log(test_support::read_file(work() / "commands.log"));
    const std::string host_root = root().string();
    for (std::string line; std::getline(log, line);) {
      const auto bar = line.find('|');
      std::string directory = line.substr(0, bar);
      if (directory.rfind(host_root, 0) == 0) directory = directory.substr(host_root.size());
      std::replace(directory.begin(), directory.end(), '/', '\\');
      std::string tail = line.substr(bar + 1);
      if (tail.rfind(" /C ", 0) == 0) tail = tail.substr(4);
      result.push_back("C:" + (directory.empty() ? "\\" : directory) + "|" + tail);
    }
    return result;
  }

  // Adds members to an archive of the menu directory.
  void archive(const std::string& zip, const std::vector<std::pair<std::string, std::string>>& members) const {
    pack("KARVO/" + zip, members, Packing::add);
  }
  // The member names of an archive of the menu directory, sorted.
  std::vector<std::string> members(const std::string& zip) const {
    auto names = TestDrive::members("KARVO/" + zip);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string member(const std::string& zip, const std::string& name) const {
    return TestDrive::member("KARVO/" + zip, name);
  }

  using Run = test_support::DriveRun;
  // Starts karvoexe the way karvo.bat does ("karvo", or "karvo d").
  Run start(const std::string& keys, bool debug = false) const {
    return run(root() / "KARVO/KARVOEXE.EXE", {}, keys, root() / "KARVO",
               {{"KARVO_COMMAND_TAIL", debug ? " \xff" "d" : " \xff"}, {"COMSPEC", "C:\\SHELLLOG"}});
  }
};

inline std::string trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The rows of a snapshot without trailing blanks.
inline std::vector<std::string> rows(const ScreenSnapshot& screen) {
  std::vector<std::string> result;
  for (const auto& line : screen.text) result.push_back(trimmed(line));
  return result;
}

// True when every expected row appears in the snapshot, in this order
// (other rows may come between them).
inline testing::AssertionResult shows_in_order(const ScreenSnapshot& screen, const std::vector<std::string>& expected) {
  const auto shown = rows(screen);
  auto at = shown.begin();
  for (const auto& row : expected) {
    at = std::find(at, shown.end(), row);
    if (at == shown.end()) {
      std::string text;
      for (const auto& line : shown) text += line + "\n";
      return testing::AssertionFailure() << "row \"" << row << "\" missing (or out of order) in:\n" << text;
    }
    ++at;
  }
  return testing::AssertionSuccess();
}

inline bool shows(const ScreenSnapshot& screen, const std::string& row) {
  const auto shown = rows(screen);
  return std::find(shown.begin(), shown.end(), row) != shown.end();
}

// The snapshot taken at the key wait whose screen ends with `last_row`
// (the first such one from `from` on); fails the test when there is none.
inline const ScreenSnapshot& waiting_at(const Drive::Run& run, const std::string& last_row, std::size_t from = 0) {
  for (std::size_t i = from; i < run.screens.size(); ++i) {
    const auto shown = rows(run.screens[i]);
    const std::size_t cursor = static_cast<std::size_t>(run.screens[i].cursor_row);
    if (cursor >= 2 && cursor <= shown.size() && shown[cursor - 2] == last_row) return run.screens[i];
  }
  ADD_FAILURE() << "no key wait after \"" << last_row << "\"";
  static const ScreenSnapshot none{0, 0, 0, std::vector<std::string>(25), std::vector<std::string>(25)};
  return none;
}

inline const fs::path setpriv = "/usr/bin/setpriv";

// Whether start_as_another_user can run the menu as a user other than the
// one who planted a drive's files: a test run as root needs setpriv.
inline bool can_start_as_another_user() { return ::geteuid() != 0 || fs::exists(setpriv); }

// Opens every folder and file of the drive (and the test's scratch folder)
// to every user, as on a drive that several users share.
inline void open_to_every_user(const Drive& drive) {
  const fs::path top = drive.root().parent_path();
  fs::permissions(top, fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (entry.is_symlink()) continue;
    if (entry.is_directory()) {
      fs::permissions(entry.path(), fs::perms::all);
    } else {
      const bool program = (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
      fs::permissions(entry.path(), program ? fs::perms(0777) : fs::perms(0666), fs::perm_options::add);
    }
  }
}

// Starts karvoexe as Drive::start does, but, when the test runs as root,
// as another user (nobody, through setpriv), so that files planted as root
// are another user's; otherwise as the test's own user, whose files' modes
// then stand in for another user's.
inline Drive::Run start_as_another_user(const Drive& drive, const std::string& keys) {
  const fs::path program = drive.root() / "KARVO/KARVOEXE.EXE";
  const std::map<std::string, std::string> environment = {{"KARVO_COMMAND_TAIL", " \xff"},
                                                          {"COMSPEC", "C:\\SHELLLOG"}};
  if (::geteuid() != 0) return drive.run(program, {}, keys, drive.root() / "KARVO", environment);
  return drive.run(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", program.string()}, keys,
                   drive.root() / "KARVO", environment);
}

// A world or saved game of the game's own layout with `name` in its header.
inline std::string world_file(const std::string& name, const std::string& board = "Title screen", bool saved = false) {
  return world_format::make_world({name, {board}, saved});
}
inline std::string saved_game(const std::string& world, const std::string& board = "Title screen") {
  return world_file(world, board, true);
}

}  // namespace menu_kit
