/*
 * Builds a DOS drive in a temporary folder, lets tests read and change its files, and runs
 * programs on it. Names are reached in two ways: path() joins a name as written, while find()
 * walks it part by part through resolve_entry and find_entry without regard to case. Archives are
 * handled by the unzip and zip programs, started through test_support::run. A program learns the
 * drive and the place of the screen log from environment variables, and the snapshots are read
 * once it has ended. The log and the staging files lie in the scratch folder, outside the drive.
 */
#include "tests/support/test_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace fs = std::filesystem;

namespace test_support {

// Bytes outside a-z stay as they are, so "desc-1" becomes "DESC-1" and a byte above 0x7F is left
// alone whatever the locale.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

fs::path find_entry(const fs::path& folder, const std::string& name) {
  // With ec a folder that cannot be opened gives an empty loop, and so the same empty path as a
  // missing name, instead of an exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (upper(entry.path().filename().string()) == upper(name)) return entry.path();
  }
  return {};
}

fs::path resolve_entry(const fs::path& root, const fs::path& relative) {
  fs::path at = root;
  bool found = true;
  for (const auto& part : relative) {
    if (part.empty() || part == ".") continue;
    // After the first missing part nothing more is searched: with only KARVO there, "karvo/sub/a"
    // gives KARVO/sub/a below root.
    const fs::path entry = found ? find_entry(at, part.string()) : fs::path();
    found = !entry.empty();
    at = found ? entry : at / part;
  }
  return at;
}

std::vector<std::string> archive_members(const fs::path& zip, NameCase name_case) {
  if (name_case == NameCase::upper && !fs::exists(zip)) {
    ADD_FAILURE() << "no archive " << zip;
    return {};
  }
  const auto listed = test_support::run("/usr/bin/unzip", {"-Z1", zip.string()});
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < listed.output.size()) {
    std::size_t end = listed.output.find('\n', start);
    // A last line without a newline runs to the end of the output; empty lines give no name.
    if (end == std::string::npos) end = listed.output.size();
    if (end > start) names.push_back(listed.output.substr(start, end - start));
    start = end + 1;
  }
  if (name_case == NameCase::upper) {
    for (auto& name : names) name = upper(name);
  }
  return names;
}

std::string archive_member(const fs::path& zip, const std::string& name) {
  return test_support::run("/usr/bin/unzip", {"-p", "-C", zip.string(), name}).output;
}

// The reference points into screens, so it must not outlive this DriveRun.
const ScreenSnapshot& DriveRun::final_screen() const {
  if (screens.empty()) throw std::runtime_error("no screen was logged");
  return screens.back();
}

// The scratch folder is needed in each layout, because run logs there. set_up changes files of the
// kit, so make_drive has to come first.
TestDrive::TestDrive(Layout layout) {
  fs::create_directories(work_);
  if (layout == Layout::empty) {
    fs::create_directories(root_);
    return;
  }
  make_drive(root_);
  if (layout == Layout::installed) set_up();
}

fs::path TestDrive::find(const std::string& drive_path) const {
  return resolve_entry(root_, drive_path);
}

void TestDrive::put(const std::string& drive_path, const std::string& bytes) const {
  const fs::path file = path(drive_path);
  fs::create_directories(file.parent_path());
  write_file(file, bytes);
}

std::string TestDrive::get(const std::string& drive_path) const { return read_file(path(drive_path)); }

bool TestDrive::has(const std::string& drive_path) const { return fs::exists(path(drive_path)); }

// A name that is not there is no error, but a folder that still has entries throws.
void TestDrive::remove(const std::string& drive_path) const { fs::remove(path(drive_path)); }

std::vector<std::string> TestDrive::files(const std::string& folder) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path(folder))) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order; sorting lets tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

// Works once on a kit: the renaming takes the .WAR names away, so a second call throws at WORLD.
void TestDrive::set_up() const {
  write_file(find("KARVO") / "KARVO.CFG", installed_config);
  write_file(find("KARVO") / "KARVO.BAT", installed_start_batch);
  for (const std::string archive : {"WORLD", "SAVES"}) {
    const fs::path war = find_entry(find("KARVO"), archive + ".WAR");
    if (war.empty()) throw std::runtime_error("the kit has no " + archive + ".WAR");
    fs::rename(war, war.parent_path() / (archive + ".ZIP"));
  }
}

void TestDrive::pack(const std::string& archive,
                     const std::vector<std::pair<std::string, std::string>>& members,
                     Packing packing) const {
  const fs::path staging = work_ / "staging";
  fs::remove_all(staging);
  fs::create_directories(staging);
  const fs::path zip = path(archive);
  // Members are named relative to the staging folder, where zip runs, so the archive stores
  // "A.TXT" and not a host path.
  std::vector<std::string> arguments = {"-q", "-X", zip.string()};
  for (const auto& [name, bytes] : members) {
    write_file(staging / name, bytes);
    arguments.push_back(name);
  }
  // zip updates an archive that exists, so a new one needs the old file gone first.
  if (packing == Packing::replace) fs::remove(zip);
  RunOptions options;
  options.working_directory = staging;
  const auto packed = test_support::run("/usr/bin/zip", arguments, options);
  // Cleared before the status is checked, so that a failed zip leaves no staging files either.
  fs::remove_all(staging);
  if (packed.exit_status != 0) throw std::runtime_error("zip failed: " + packed.output + packed.errors);
}

std::vector<std::string> TestDrive::members(const std::string& archive) const {
  return archive_members(path(archive));
}

std::string TestDrive::member(const std::string& archive, const std::string& name) const {
  return archive_member(path(archive), name);
}

DriveRun TestDrive::run(const fs::path& program, const std::vector<std::string>& arguments,
                        const std::string& keys, const fs::path& directory,
                        const std::map<std::string, std::string>& environment,
                        int timeout_seconds) const {
  // Otherwise the log of an earlier run would pass for this one when the program logs nothing.
  fs::remove(screen_log());
  RunOptions options;
  options.working_directory = directory;
  options.environment = {{"KARVO_DRIVE_C", root_.string()},
                         {"KARVO_CONSOLE", "headless"},
                         {"KARVO_SCREEN_LOG", screen_log().string()}};
  // Applied after the defaults, so a caller can replace even the three variables set above.
  for (const auto& [name, value] : environment) options.environment[name] = value;
  // The DOS state of the test's own environment never reaches the drive:
  // only what `environment` names.
  options.unset = {"COMSPEC", "KARVO_COMMAND_TAIL", "KARVO_SCREEN_STATE", "KARVO_SCREEN_STATE_STREAMS"};
  options.input = keys;
  options.timeout_seconds = timeout_seconds;
  DriveRun run;
  run.result = test_support::run(program, arguments, options);
  if (fs::exists(screen_log())) run.screens = read_screen_log(screen_log());
  return run;
}

}  // namespace test_support
