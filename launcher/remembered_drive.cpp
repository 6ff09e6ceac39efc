/*
 * Finds the settings file, reads the drive from it and writes a new one into it. Reader and writer
 * share lines_of and drive_key, so they agree on which lines name a drive. Writing composes the
 * whole new text in memory from the old lines before platform::replace_file is called.
 */
#include "launcher/remembered_drive.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/host_file.h"
#include "platform/shown_name.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view drive_key = "drive=";

// A file that cannot be opened gives no lines, just like an empty one. A carriage return before
// the line end is dropped, so files with DOS line ends read the same.
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

fs::path config_file(const fs::path& home, const char* xdg_config_home) {
  fs::path base;
  if (xdg_config_home && *xdg_config_home && fs::path(xdg_config_home).is_absolute()) {
    base = xdg_config_home;
  } else {
    base = home / ".config";
  }
  return base / "karvo" / "config";
}

std::optional<fs::path> read_remembered_drive(const fs::path& file) {
  std::optional<fs::path> drive;
  for (const std::string& line : lines_of(file)) {
    // The last line naming a drive wins; a bare "drive=" is passed over and leaves an earlier one
    // standing.
    if (line.rfind(drive_key, 0) == 0 && line.size() > drive_key.size()) drive = line.substr(drive_key.size());
  }
  return drive;
}

void remember_drive(const fs::path& file, const fs::path& drive) {
  const std::string folder = drive.string();
  const std::string shown = platform::shown_host_name(folder), shown_file = platform::shown_host_name(file);
  if (!drive.is_absolute())
    throw Refusal("the folder name " + shown + " is not a full one (beginning with /), which the settings file " +
                  shown_file + " does not hold: it would name another folder wherever karvo starts");
  // lines_of would cut such a name at the break and take the remainder for another setting.
  if (folder.find('\n') != std::string::npos || folder.find('\r') != std::string::npos)
    throw Refusal("the folder name " + shown + " holds a line break, which the settings file " + shown_file +
                  " cannot hold");
  std::ostringstream text;
  text << drive_key << folder << '\n';
  for (const std::string& line : lines_of(file)) {
    // Leaves out every old drive line, so exactly one remains, now at the top.
    if (line.rfind(drive_key, 0) != 0) text << line << '\n';
  }

  std::error_code ec;
  // A folder already there is no error.
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw Refusal("cannot create the folder " + platform::shown_host_name(file.parent_path()) + ": " + ec.message());
  if (const platform::HostResult replaced = platform::replace_file(file, text.str()); !replaced)
    throw Refusal("cannot replace " + shown_file + ": " + replaced.error().message());
}

}  // namespace launcher
