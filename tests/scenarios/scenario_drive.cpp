#include "tests/scenarios/scenario_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace scenarios {

namespace {

using test_support::upper;

void makeworld(const fs::path& file, const std::string& name, int boards, bool saved = false) {
  std::vector<std::string> arguments{file.string(), name, "--boards", std::to_string(boards)};
  if (saved) arguments.push_back("--saved");
  auto result = test_support::run(test_support::bin_dir() / "makeworld", arguments);
  if (result.exit_status != 0) throw std::runtime_error("makeworld failed: " + result.errors);
}


}  // namespace

Drive::Drive() : TestDrive(Layout::kit) {
  auto setup = run(root() / "COMMAND.COM", {"/C", "karvoset"}, "C:\\KARVO\rC:\\ZZT\rC:\\PKWARE\rC:\\DOS\r",
                   menu());
  if (setup.result.exit_status != 0)
    throw std::runtime_error("karvoset failed: " + setup.result.output + setup.result.errors);
  EXPECT_EQ(read_entry(menu(), "KARVO.CFG"), test_support::installed_config);
  EXPECT_EQ(read_entry(menu(), "KARVO.BAT"), test_support::installed_start_batch);
  if (find_entry(menu(), "WORLD.ZIP").empty() || find_entry(menu(), "SAVES.ZIP").empty())
    throw std::runtime_error("the set-up drive has no WORLD.ZIP and SAVES.ZIP");

  // An excluded world with a saved game of its own: the unmanaged saved
  // game that a launch hides as .HMB and the clean-up gives back.
  test_support::write_file(menu() / "EXCLUDE", "NO-WORLD-EXCLUDED\r\nMINE\r\n");
  makeworld(zzt() / "MINE.ZZT", "MINE", 1);
  makeworld(zzt() / "MINE1.SAV", "MINE", 1, true);
  // New worlds (CASTLE's header name differs from its file name and gets
  // repaired) and a saved game of FOREST for the first start to find.
  makeworld(zzt() / "CASTLE.ZZT", "Castle of Doom", 3);
  makeworld(zzt() / "FOREST.ZZT", "FOREST", 2);
  makeworld(zzt() / "CAVES.ZZT", "CAVES", 4);
  makeworld(zzt() / "ADVENT.SAV", "FOREST", 1, true);
  original_advent_ = test_support::read_file(zzt() / "ADVENT.SAV");
}

test_support::RunResult Drive::run_karvo(const std::string& keys,
                                         const std::map<std::string, std::string>& environment) const {
  return run(root() / "COMMAND.COM", {"/C", "karvo"}, keys, menu(), environment).result;
}

std::string use_the_dos_sort(const Drive& drive) {
  if (!fs::exists("/usr/bin/dosbox")) return "dosbox is not installed";
  const fs::path sort = test_support::bin_dir() / "DOSSORT.COM";
  if (!fs::exists(sort)) return "nasm is not installed, so the DOS sort program was not assembled";
  // SORT.COM is found before SORT.EXE.
  fs::remove(drive.path("DOS") / "SORT.EXE");
  fs::copy_file(sort, drive.path("DOS") / "SORT.COM");
  return "";
}

std::string read_entry(const fs::path& folder, const std::string& name) {
  const auto file = find_entry(folder, name);
  return file.empty() ? std::string() : test_support::read_file(file);
}

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(upper(entry.path().filename().string()));
  return names;
}

std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const auto end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: \"" << bytes.substr(start) << "\"";
      break;
    }
    const std::string line = bytes.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) ADD_FAILURE() << "a bare CR or LF in \"" << line << "\"";
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

test_support::Tmux start_in_terminal(const Drive& drive, int width, int height,
                                     const std::map<std::string, std::string>& environment) {
  // The shell around survives a Ctrl-C meant for the suite, as a player's
  // interactive shell does (a trap, not an ignore, which children inherit).
  const std::string command = "trap : INT; cd '" + drive.menu().string() + "' && '" +
                              (drive.root() / "COMMAND.COM").string() +
                              "' /C karvo; echo \"" + ended + "$?\"; exec sleep 600";
  auto all = environment;
  all["KARVO_DRIVE_C"] = drive.root().string();
  all["KARVO_CONSOLE"] = "terminal";
  return test_support::Tmux("/bin/sh", {"-c", command}, all, width, height);
}

}  // namespace scenarios
