#include "common/stored_world.h"

#include <vector>

#include "common/menu_files.h"
#include "common/zip_members.h"
#include "platform/plain_file.h"
#include "platform/run_time_error.h"
#include "platform/shown_name.h"
#include "zzt/world_format.h"

namespace common {

namespace fs = std::filesystem;

namespace {

// The host file of a DOS path, if there is a file there.
std::optional<fs::path> existing_file(const platform::FileSystem& dos,
                                      const std::string& dos_path) {
  try {
    if (!dos.exists(dos_path) || dos.is_directory(dos_path)) return std::nullopt;
    return dos.resolve_existing(dos_path);
  } catch (const platform::RunTimeError&) {
    return std::nullopt;  // a drive or directory karvo.cfg names that is not there
  }
}

std::optional<StoredWorld> packed_world(const fs::path& archive, std::string_view file_name) {
  std::vector<ZipMember> found;
  try {
    found = read_zip_members(
        archive,
        [&](const std::string& name) { return platform::equals_ignoring_case(name, file_name); },
        world_format::max_world_size);
  } catch (const ZipMemberError& error) {
    const std::string shown = platform::shown_host_name(archive);
    if (error.member().empty()) throw StoredWorldError(shown, error.reason());
    throw StoredWorldError(error.member() + " in " + shown, error.reason());
  }
  // The menu packs worlds without folders: a member in a folder is not the
  // one the menu would unpack.
  std::erase_if(found, [](const ZipMember& member) { return member.name != member.file_name; });
  if (found.empty()) return std::nullopt;
  return StoredWorld{std::move(found.front().bytes),
                     found.front().name + " in " + platform::shown_host_name(archive)};
}

// A world file is read as a file the player names is: a FIFO or a device
// under a world's name is refused without waiting on it.
StoredWorld loose_world(const fs::path& file) {
  const std::string shown = platform::shown_host_name(file);
  platform::PlainFileRead read = platform::read_plain_file(file, world_format::max_world_size);
  switch (read.outcome) {
    case platform::PlainFileRead::Outcome::read:
      return {std::move(read.bytes), shown};
    case platform::PlainFileRead::Outcome::not_a_file:
      throw StoredWorldError(shown, "it is not a file (" + read.what_it_is + ")");
    case platform::PlainFileRead::Outcome::too_large:
      throw StoredWorldError(shown, "it is larger than any world can be (" +
                                        std::to_string(world_format::max_world_size) + " bytes)");
    case platform::PlainFileRead::Outcome::failed:
      break;
  }
  throw StoredWorldError(shown, "it cannot be read (" + read.error.message() + ")");
}

}  // namespace

std::optional<StoredWorld> read_stored_world(platform::FileSystem& fs, const Config& config,
                                             std::string_view file_name) {
  const std::string archive = config.menu_directory_slash + menu_file::world_archive + ".zip";
  if (const auto archive_file = existing_file(fs, archive)) {
    if (auto world = packed_world(*archive_file, file_name)) return world;
  }
  const std::string loose = config.zzt_directory + "\\" + std::string(file_name);
  if (const auto loose_file = existing_file(fs, loose)) return loose_world(*loose_file);
  return std::nullopt;
}

}  // namespace common
