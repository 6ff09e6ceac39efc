#pragma once
// The world name field of the game's .ZZT and .SAV files: the length byte
// at 1-based position 30 and the characters from position 31.
#include <string>
#include <string_view>

#include "platform/files.h"
#include "zzt/world_format.h"

namespace common {

// The game's header field, in the 1-based positions the DOS programs count.
inline constexpr int world_name_length_position = static_cast<int>(world_format::name_length_offset) + 1;
inline constexpr int world_name_field_size = static_cast<int>(world_format::name_field_size);

// Reads the length byte, then that many bytes one at a time. A file too
// short for the name it declares is run-time error 62; nothing is guessed.
std::string read_world_name(platform::ByteFile& file);

// Writes the length byte at position 30 and the characters from 31 on in
// one write and syncs the file; nothing else in the file changes.
void write_world_name(platform::ByteFile& file, std::string_view name);

}  // namespace common
