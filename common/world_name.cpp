#include "common/world_name.h"

#include "platform/run_time_error.h"

namespace common {

std::string read_world_name(platform::ByteFile& file) {
  if (file.size() < static_cast<std::uint64_t>(world_name_length_position)) {
    throw platform::RunTimeError(platform::error_code::input_past_end_of_file,
                                 "file too short for a world name");
  }
  int length = file.read(world_name_length_position);
  // The whole declared name must be there: a short file is reported, and
  // no name is made up from what happens to be present.
  if (file.size() < static_cast<std::uint64_t>(world_name_length_position) + length) {
    throw platform::RunTimeError(platform::error_code::input_past_end_of_file,
                                 "file shorter than its world name");
  }
  std::string name;
  for (int i = 1; i <= length; ++i) {
    name += static_cast<char>(file.read(static_cast<std::uint64_t>(world_name_length_position + i)));
  }
  return name;
}

std::optional<std::string> world_name_in(std::string_view head, std::uint64_t size) {
  const auto at = static_cast<std::size_t>(world_name_length_position);
  if (size < at || head.size() < at) return std::nullopt;
  const auto length = static_cast<unsigned char>(head[at - 1]);
  if (size < at + length || head.size() < at + length) return std::nullopt;
  return std::string(head.substr(at, length));
}

void write_world_name(platform::ByteFile& file, std::string_view name) {
  // The game's field holds 20 characters; behind it (position 51 on) lie
  // the game's own data, which a longer name would overwrite.
  if (name.size() > static_cast<std::size_t>(world_name_field_size)) {
    throw platform::RunTimeError(platform::error_code::illegal_function_call,
                                 "world name longer than 20 characters");
  }
  // The length byte and the name in one write, then on disk: a kill or a
  // power cut leaves the old field or the new one, never a mix of both.
  std::string field(1, static_cast<char>(name.size()));
  field += name;
  file.write(world_name_length_position, field);
  file.sync();
}

}  // namespace common
