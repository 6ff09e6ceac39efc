#pragma once
// The bytes of a world or saved game: a file named by its host path, read
// whole (what `karvo add` takes and `karvo show FILE` shows), or a world of
// the player's drive found by its menu name, loose in the ZZT directory or
// packed in world.zip. Everything is read, nothing written, and no lock is
// taken: a menu running in another window is no reason to refuse.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/refusal.h"
#include "launcher/set_up_drive.h"

namespace launcher {

struct WorldBytes {
  std::string bytes;
  // The file in messages: a host path, or "TOWN.ZZT in /home/p/dos/KARVO/WORLD.ZIP".
  std::string source;
};

// A file the player named on the command line, read whole: at most
// `limit` bytes, a regular file only (a FIFO or a device is refused
// without waiting on it). A Refusal naming it as `shown` when it is no
// file, cannot be read or is larger ("larger than `larger`").
std::string read_named_file(const std::filesystem::path& file, const std::string& shown, std::uint64_t limit,
                            const char* larger);

// A world or saved game file: read_named_file within a world's size.
std::string read_world_file(const std::filesystem::path& file, const std::string& shown);

struct DriveWorld {
  WorldBytes world;
  std::string name;   // its menu name, in capitals
  std::string title;  // from desc; empty when it has none
  std::vector<std::string> saved_games;  // the savegame names the saves index gives it
};

// The drive's world `name` (any case), where the menu keeps it: the member
// of world.zip in the menu directory, read in memory; else, for a world
// not packed yet (new in the ZZT directory), the file there. Throws
// Refusal.
DriveWorld find_drive_world(SetUpDrive& drive, std::string_view name);

}  // namespace launcher
