#pragma once
// The world name field of the game's .ZZT and .SAV files: the length byte
// at 1-based position 30 and the characters from position 31.
#include <cstddef>
#include <cstdint>
#include <optional>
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

// The bytes at a file's beginning that hold any name the length byte can
// declare.
inline constexpr std::size_t world_header_size = static_cast<std::size_t>(world_name_length_position) + 255;

// The name that read_world_name reads, taken from `head`, the first bytes
// of a file of `size` bytes that is read whole anyway (bytes of `head`
// beyond the file's end are not looked at); nothing where read_world_name
// gives error 62.
std::optional<std::string> world_name_in(std::string_view head, std::uint64_t size);

// Writes the length byte at position 30 and the characters from 31 on in
// one write and syncs the file; nothing else in the file changes.
void write_world_name(platform::ByteFile& file, std::string_view name);

}  // namespace common
