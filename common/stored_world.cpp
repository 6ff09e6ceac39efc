#include "common/stored_world.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include "common/menu_files.h"
#include "common/zip_members.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "zzt/world_format.h"

namespace common {

namespace fs = std::filesystem;

namespace {

// The host file of a DOS path, if there is a file there.
std::optional<fs::path> existing_file(const platform::FileSystem& dos, const std::string& dos_path) {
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
        archive, [&](const std::string& name) { return platform::equals_ignoring_case(name, file_name); },
        world_format::max_world_size);
  } catch (const ZipMemberError& error) {
    if (error.member().empty()) throw StoredWorldError(archive.string(), error.reason());
    throw StoredWorldError(error.member() + " in " + archive.string(), error.reason());
  }
  // The menu packs worlds without folders: a member in a folder is not the
  // one the menu would unpack.
  std::erase_if(found, [](const ZipMember& member) { return member.name != member.file_name; });
  if (found.empty()) return std::nullopt;
  return StoredWorld{std::move(found.front().bytes), found.front().name + " in " + archive.string()};
}

StoredWorld loose_world(const fs::path& file) {
  platform::HostFileReader reader;
  std::string bytes;
  const platform::HostResult opened = reader.open(file);
  if (!opened) throw StoredWorldError(file.string(), "it cannot be read (" + opened.error().message() + ")");
  if (!reader.read_all(bytes, world_format::max_world_size)) {
    if (reader.error() == EFBIG)
      throw StoredWorldError(file.string(), "it is larger than any world can be (" +
                                                std::to_string(world_format::max_world_size) + " bytes)");
    throw StoredWorldError(file.string(),
                           "it cannot be read (" + std::system_category().message(reader.error()) + ")");
  }
  return {std::move(bytes), file.string()};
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
