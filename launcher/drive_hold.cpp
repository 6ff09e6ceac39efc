#include "launcher/drive_hold.h"

#include <iostream>
#include <optional>
#include <system_error>
#include <vector>

#include "common/menu_directory_hold.h"
#include "launcher/refusal.h"
#include "launcher/set_up_drive.h"
#include "platform/directory_hold.h"
#include "platform/file_system.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr const char* usual_menu_directory = "C:\\KARVO";

// The menu directory that karvo.cfg names, when the drive is set up and
// its karvo.cfg can be read.
std::optional<std::string> configured_menu_directory(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return std::nullopt;
  try {
    return open_set_up_drive(root).config.menu_directory;
  } catch (const Refusal&) {
    return std::nullopt;  // not set up, or set up wrongly: the menu says so itself
  }
}

}  // namespace

bool hold_drive(const fs::path& root) {
  const std::string menu_directory = configured_menu_directory(root).value_or(usual_menu_directory);
  platform::FileSystem dos({{'C', root}}, 'C');
  if (!dos.is_directory(menu_directory)) {
    // A drive that gets Karvo now: its KARVO directory is made first, so
    // that it is held while the rest is laid out.
    std::error_code ec;
    fs::create_directories(root / "KARVO", ec);
  }
  const std::vector<std::string> refusal =
      common::hold_refusal_lines(platform::hold_directory(dos, menu_directory));
  for (const std::string& line : refusal) std::cerr << line << "\n";
  return refusal.empty();
}

}  // namespace launcher
