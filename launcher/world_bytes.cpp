#include "launcher/world_bytes.h"

#include <optional>
#include <system_error>

#include "common/collection.h"
#include "common/config.h"
#include "common/menu_files.h"
#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/host_file.h"
#include "platform/plain_file.h"
#include "platform/shown_name.h"
#include "platform/run_time_error.h"
#include "platform/zip_reader.h"
#include "zzt/world_format.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr char world_extension[] = ".ZZT";
constexpr char archive_extension[] = ".zip";
constexpr char kit_folder[] =
    "\\KARVO";  // where the launcher finds karvo.cfg, as it starts the menu

// The drive's files as its DOS programs see them: C: is the drive.
struct DriveFiles {
  platform::FileSystem fs;
  common::Config config;
};

DriveFiles drive_files(const fs::path& drive) {
  std::error_code ec;
  if (!fs::is_directory(drive, ec))
    throw Refusal("the remembered drive " + platform::shown_host_name(drive) +
                      " is not there any more: name it again with karvo DRIVE");
  DriveFiles files{platform::FileSystem({{'C', drive}}, 'C'), {}};
  try {
    files.fs.change_directory(kit_folder);
    files.config = common::read_config(files.fs);
  } catch (const platform::RunTimeError&) {
    throw Refusal(platform::shown_host_name(drive) + " is not set up as a Karvo drive (it has no readable KARVO\\" +
                  platform::to_upper(common::menu_file::karvo_cfg) + "): start karvo " +
                  platform::shown_host_name(drive) + " to set it up");
  }
  return files;
}

// The host file of a DOS path, if there is a file there.
std::optional<fs::path> existing_file(const platform::FileSystem& fs, const std::string& dos_path) {
  try {
    if (!fs.exists(dos_path) || fs.is_directory(dos_path)) return std::nullopt;
    return fs.resolve_existing(dos_path);
  } catch (const platform::RunTimeError&) {
    return std::nullopt;  // a drive or directory karvo.cfg names that is not there
  }
}

// The member `member` of the archive, or nothing when the archive lacks it.
std::optional<WorldBytes> packed_world(const fs::path& archive, const std::string& member) {
  try {
    const platform::ZipReader reader = platform::ZipReader::open(archive);
    const std::vector<platform::ZipMember> found = reader.find(member);
    if (found.empty()) return std::nullopt;
    WorldBytes world{{}, member + " in " + platform::shown_host_name(archive)};
    if (found.size() > 1)
      throw Refusal(
          world.source +
          ": the archive holds that name more than once, so which is the world cannot "
          "be told");
    if (found.front().is_directory || found.front().is_link)
      throw Refusal(world.source + ": it is a " + (found.front().is_link ? "link" : "folder") +
                        ", not a world");
    try {
      world.bytes = reader.read(found.front(), world_format::max_world_size);
    } catch (const platform::ZipError& error) {
      throw Refusal(world.source + ": " + error.what());
    }
    return world;
  } catch (const platform::ZipError& error) {
    throw Refusal(platform::shown_host_name(archive) + ": " + error.what());
  }
}

// The title loading gives the world: that of its entry in the world list
// (of its own name when the list lacks it).
std::string title_of(platform::FileSystem& fs, const common::Config& config,
                     std::string_view name) {
  try {
    fs.change_directory(config.menu_directory);
    std::string listed(name);
    for (const std::string& world : common::read_world_list(fs)) {
      if (platform::equals_ignoring_case(world, name)) {
        listed = world;
        break;
      }
    }
    return common::read_titles(fs, {listed}).front();
  } catch (const platform::RunTimeError&) {
    return "";  // a title is a help, not a need: the world is shown without one
  }
}

}  // namespace

WorldBytes read_world_file(const fs::path& file) {
  const std::string name = platform::shown_host_name(file);
  platform::PlainFileRead read = platform::read_plain_file(file, world_format::max_world_size);
  switch (read.outcome) {
    case platform::PlainFileRead::Outcome::read:
      return WorldBytes{std::move(read.bytes), name};
    case platform::PlainFileRead::Outcome::not_a_file:
      if (read.what_it_is == "a folder") throw Refusal(name + ": it is a folder, not a world file");
      throw Refusal(name + " is not a file (" + read.what_it_is + ")");
    case platform::PlainFileRead::Outcome::too_large:
      throw Refusal(name + ": it is larger than any world can be (" + std::to_string(world_format::max_world_size) +
                    " bytes)");
    case platform::PlainFileRead::Outcome::failed:
      break;
  }
  throw Refusal(name + ": it cannot be read (" + read.error.message() + ")");
}

DriveWorld find_drive_world(const fs::path& drive, std::string_view name) {
  const std::string upper = platform::to_upper(name);
  const std::string file_name = upper + world_extension;
  if (upper.find('.') != std::string::npos || !platform::is_valid_dos_name(file_name))
    throw Refusal(platform::shown_host_name(drive) + " has no world " + platform::shown_host_name(name) +
                      ": a world's menu name is a DOS name of 1 to 8 characters");
  DriveFiles files = drive_files(drive);
  const common::Config& config = files.config;

  DriveWorld found;
  found.name = upper;
  const std::string archive =
      config.menu_directory_slash + common::menu_file::world_archive + archive_extension;
  std::optional<WorldBytes> world;
  // Only a regular file is opened as the archive: a FIFO in its place
  // would block the reader.
  if (const auto archive_file = existing_file(files.fs, archive); archive_file && platform::host_file_status(*archive_file).is_file())
    world = packed_world(*archive_file, file_name);
  if (!world) {
    if (const auto loose = existing_file(files.fs, config.zzt_directory + "\\" + file_name))
      world = read_world_file(*loose);
  }
  if (!world)
    throw Refusal(platform::shown_host_name(drive) + " has no world " + upper + " (neither " + archive + " nor " +
                      config.zzt_directory + " holds " + file_name + ")");
  found.world = std::move(*world);
  found.title = title_of(files.fs, config, upper);
  return found;
}

}  // namespace launcher
