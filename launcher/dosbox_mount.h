#pragma once
// The folder a player's dosbox mounts as drive C:, read from the
// "mount c FOLDER" line of the [autoexec] section of its configuration.
#include <filesystem>
#include <optional>
#include <string_view>

namespace launcher {

// The folder of the first "mount c FOLDER" in the [autoexec] section of the
// configuration text `conf`: case-blind, with "@", options and quotes as
// dosbox takes them, "~" standing for `home`. A relative folder (relative to
// wherever dosbox was started) or an unmount names none.
std::optional<std::filesystem::path> mounted_c_folder(std::string_view conf, const std::filesystem::path& home);

struct DosboxDrive {
  std::filesystem::path conf_file;
  std::filesystem::path folder;
};

// The C: folder of the player's ~/.dosbox/dosbox-*.conf: the most recently
// changed configuration that mounts an existing folder as C:.
std::optional<DosboxDrive> find_dosbox_drive(const std::filesystem::path& home);

}  // namespace launcher
