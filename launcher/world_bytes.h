#pragma once
// The bytes of a world to be shown: a world file named by its host path, or
// a world of the player's drive found by its menu name, loose in the ZZT
// directory or packed in world.zip. Everything is read, nothing written,
// and no lock is taken: a menu running in another window is no reason to
// refuse.
#include <filesystem>
#include <string>
#include <string_view>

#include "launcher/refusal.h"

namespace launcher {

// Why a world cannot be shown is a Refusal: one line for the player,
// naming the file.

struct WorldBytes {
  std::string bytes;
  std::string
      source;  // the file in messages: a host path, or "TOWN.ZZT in /home/p/dos/KARVO/WORLD.ZIP"
};

// The world file, read whole (at most what a world can hold). Throws
// Refusal.
WorldBytes read_world_file(const std::filesystem::path& file);

struct DriveWorld {
  WorldBytes world;
  std::string name;   // its menu name, in capitals
  std::string title;  // from desc; empty when it has none
};

// The drive's world `name` (any case), where the menu keeps it: the member
// of world.zip in the menu directory, read in memory; else, for a world
// not packed yet (new in the ZZT directory), the file there. The drive's
// karvo.cfg (in its KARVO folder) says where the two directories are.
// Throws Refusal.
DriveWorld find_drive_world(const std::filesystem::path& drive, std::string_view name);

}  // namespace launcher
