#pragma once
// The launch record as a launch leaves it in the menu directory, read as
// data: the marker `cleanup` (the world's file, then its saved games' ids),
// `forext` (the ids) and `realname` (their savegame names, line for line).
// One reader for the menu's clean-up and for `karvo list`, so that both
// take the same record for whole.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct LaunchedSavedGame {
  std::string id_name;        // SG0012.SAV
  std::string savegame_name;  // TOWN1.SAV, the name it carries while its world is played
};

struct LaunchRecord {
  std::string world_file;  // TOWN.ZZT
  std::vector<LaunchedSavedGame> saved_games;
};

// The lines of a file of the record, each ended by CR LF; nothing for a
// text cut inside a line or holding an empty line.
std::optional<std::vector<std::string>> record_lines(std::string_view bytes);

// True for a plain DOS file name (8.3, no device) with `extension` (".ZZT").
bool names_a_file_of(std::string_view name, std::string_view extension);

// The record when the three files make a whole one of one launch, every
// name a plain file name of the ZZT directory; nothing otherwise.
std::optional<LaunchRecord> whole_launch_record(std::string_view cleanup, std::string_view forext,
                                                std::string_view realname);

}  // namespace common
