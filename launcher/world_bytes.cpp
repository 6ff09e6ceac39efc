#include "launcher/world_bytes.h"

#include <cerrno>
#include <system_error>

#include "common/collection.h"
#include "common/menu_files.h"
#include "common/stored_world.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "zzt/world_format.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr char world_extension[] = ".ZZT";

// The collection as the menu loads it, for the title and saved games of
// the world shown: a help, not a need, so a list that cannot be read
// leaves them out and the world is shown all the same.
common::Collection collection_of(platform::FileSystem& dos) {
  try {
    return common::read_collection(dos);
  } catch (const platform::RunTimeError&) {
    return {};
  }
}

}  // namespace

std::string read_world_file(const fs::path& file, const std::string& shown) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) throw Refusal(shown + " is a folder, not a file: name the files in it");
  platform::HostFileReader reader;
  if (const platform::HostResult opened = reader.open(file); !opened)
    throw Refusal(shown + " cannot be read (" + opened.error().message() + ")");
  // Read to its end, but no further than a world can reach: a larger file
  // (or a device without end) is no world.
  std::string bytes;
  if (reader.read_all(bytes, world_format::max_world_size)) return bytes;
  if (reader.error() == EFBIG)
    throw Refusal(shown + " is larger than any ZZT world can be (" + std::to_string(world_format::max_world_size) +
                  " bytes)");
  throw Refusal(shown + " cannot be read (" + std::system_category().message(reader.error()) + ")");
}

DriveWorld find_drive_world(SetUpDrive& drive, std::string_view name) {
  const std::string upper = platform::to_upper(name);
  const std::string file_name = upper + world_extension;
  const std::string shown_root = drive.root.string();
  if (upper.find('.') != std::string::npos || !platform::is_valid_dos_name(file_name))
    throw Refusal(shown_root + " has no world " + std::string(name) +
                  ": a world's menu name is a DOS name of 1 to 8 characters");
  std::optional<common::StoredWorld> stored;
  try {
    stored = common::read_stored_world(drive.dos, drive.config, file_name);
  } catch (const common::StoredWorldError& error) {
    throw Refusal(error.what());
  }
  if (!stored)
    throw Refusal(shown_root + " has no world " + upper + " (neither " + drive.config.menu_directory_slash +
                  common::menu_file::world_archive + ".zip nor " + drive.zzt_directory + " holds " + file_name + ")");
  DriveWorld found{{std::move(stored->bytes), std::move(stored->source)}, upper, {}, {}};
  const common::Collection collection = collection_of(drive.dos);
  if (const auto listed = collection.find(upper)) {
    found.title = collection.titles[*listed];
    for (std::size_t record : collection.saved_games_of[*listed])
      found.saved_games.push_back(collection.saved_games[record].savegame);
    return found;
  }
  // A world the list lacks (packed, or new in the ZZT directory): the title
  // and saved games of its own name.
  try {
    found.title = common::read_titles(drive.dos, {upper}).front();
  } catch (const platform::RunTimeError&) {
  }
  for (const common::SavesRecord& record : collection.saved_games)
    if (platform::equals_ignoring_case(record.world, upper)) found.saved_games.push_back(record.savegame);
  return found;
}

}  // namespace launcher
