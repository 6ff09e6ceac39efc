#include "launcher/world_bytes.h"

#include <cerrno>
#include <system_error>

#include "common/menu_files.h"
#include "common/saves_index.h"
#include "common/stored_world.h"
#include "common/title_records.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "zzt/world_format.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr char world_extension[] = ".ZZT";

// The title desc gives the world: the last record naming it, in any case.
std::string title_of(platform::FileSystem& dos, std::string_view name) {
  try {
    if (!dos.exists(common::menu_file::desc)) return "";
    platform::TextInput in(dos, common::menu_file::desc);
    return common::find_title(in, name);
  } catch (const platform::RunTimeError&) {
    return "";  // a title is a help, not a need: the world is shown without one
  }
}

// The savegame names of the world's saved games, as the saves index gives
// them: a record belongs to the world its name names, in any case.
std::vector<std::string> saved_games_of(platform::FileSystem& dos, std::string_view name) {
  std::vector<std::string> names;
  try {
    if (!dos.exists(common::menu_file::saves)) return names;
    platform::TextInput in(dos, common::menu_file::saves);
    while (!in.at_end()) {
      const common::SavesRecord record = common::read_saves_record(in);
      if (platform::equals_ignoring_case(record.world, name)) names.push_back(record.savegame);
    }
  } catch (const platform::RunTimeError&) {
    // As a title: the world is shown with the saved games read so far.
  }
  return names;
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
  return {{std::move(stored->bytes), std::move(stored->source)},
          upper,
          title_of(drive.dos, upper),
          saved_games_of(drive.dos, upper)};
}

}  // namespace launcher
