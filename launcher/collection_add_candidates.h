#pragma once
// What one file named to `karvo add` brings: the file itself, or the
// worlds, saved games and high scores of a ZIP file, each checked whole
// as `karvo show` reads it. Internal to the add.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zzt/world_format.h"

namespace launcher::adding {

// A saved game is a world with the saved-game byte set: neither can be
// larger than the largest world the game can hold.
constexpr std::uint64_t largest_world = world_format::max_world_size;

enum class Kind { world, saved_game, high_scores };

// One file to add: where it comes from, as the player named it, its own
// file name and its bytes.
struct Candidate {
  std::string origin;     // "town.zzt", "pack.zip: TOWN.ZZT", for the player (escaped)
  std::string file_name;  // its host file name (UTF-8)
  Kind kind = Kind::world;
  std::string bytes;
};

std::string extension_of(const std::string& file_name);
std::string stem_of(const std::string& file_name);
std::optional<Kind> kind_of(const std::string& file_name);
const char* extension_for(Kind kind);

// The header name of a world or saved game (checked when it was brought).
std::string header_name(const std::string& bytes);

// What a file named on the command line brings.
struct Brought {
  std::vector<Candidate> files;
  std::vector<std::string> left_out;  // the names of a ZIP file's other files
};

// The files that a file named on the command line brings: the file itself,
// or the members of a ZIP file; a Refusal when any of them cannot be taken.
Brought brought_by(const std::string& argument);

}  // namespace launcher::adding
