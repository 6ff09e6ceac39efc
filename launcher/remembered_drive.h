#pragma once
// The drive karvo remembers between starts, in a small settings file:
// lines "NAME=VALUE"; the drive is "drive=FOLDER". Other lines are kept.
#include <filesystem>
#include <optional>
#include <string>

#include "launcher/refusal.h"

namespace launcher {

// $XDG_CONFIG_HOME/karvo/config; the XDG default (~/.config) when the
// variable is unset, empty or not an absolute path.
std::filesystem::path config_file(const std::filesystem::path& home, const char* xdg_config_home);

// The drive the file names, if it names one (a missing file names none).
std::optional<std::filesystem::path> read_remembered_drive(const std::filesystem::path& file);

// Writes `drive` into the file, replacing the one named before, keeping
// every other line. Only a full (absolute) folder name is written: a
// relative one would name another folder wherever karvo starts. The file
// is replaced whole, never left half written. A Refusal saying why when it
// cannot be written.
void remember_drive(const std::filesystem::path& file, const std::filesystem::path& drive);

}  // namespace launcher
