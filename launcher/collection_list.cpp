#include "launcher/collection_list.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "common/collection.h"
#include "common/launch_record.h"
#include "common/menu_files.h"
#include "common/readers.h"
#include "common/world_name.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"

namespace launcher {

namespace {

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// "SAVED (SG0000), LEVEL2 (SG0003)".
std::string saved_game_names(const common::Collection& collection, const std::vector<std::size_t>& records) {
  std::string names;
  for (std::size_t r : records) {
    const common::SavesRecord& record = collection.saved_games[r];
    if (!names.empty()) names += ", ";
    names += record.savegame + " (" + record.id + ")";
  }
  return names;
}

// The saved games of no listed world, by the world name their records
// hold, in the order the names first come in the index.
std::vector<std::pair<std::string, std::vector<std::size_t>>> saved_games_by_recorded_world(
    const common::Collection& collection) {
  std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;
  std::map<std::string, std::size_t> group_of;
  for (std::size_t r : collection.without_world) {
    const std::string& world = collection.saved_games[r].world;
    const auto [at, added] = group_of.try_emplace(world, groups.size());
    if (added) groups.push_back({world, {}});
    groups[at->second].second.push_back(r);
  }
  return groups;
}

// The exclusion list in capitals; none when it cannot be read (it only
// keeps files out of the waiting line).
std::set<std::string> exclusions(platform::FileSystem& dos) {
  std::set<std::string> names;
  try {
    platform::TextInput in(dos, common::menu_file::exclude);
    do {
      names.insert(platform::to_upper(common::read_item(in)));
    } while (!in.at_end());
  } catch (const platform::RunTimeError&) {
  }
  return names;
}

// The world name a saved game's header records, read without opening
// anything for writing; nothing when it cannot be read.
std::optional<std::string> recorded_world_name(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;  // a FIFO would block the reader
  platform::HostFileReader reader;
  if (!reader.open(file)) return std::nullopt;
  char head[common::world_header_size];
  std::size_t got = 0;
  if (!reader.read(0, head, sizeof head, got)) return std::nullopt;
  return common::world_name_in(std::string_view(head, got), got);
}

// The bytes of a file of the launch record; nothing for a file that is
// missing, no plain file or longer than any record.
std::optional<std::string> record_file(SetUpDrive& drive, const char* name) {
  constexpr std::uint64_t longest_record = 1 << 20;
  std::filesystem::path file;
  try {
    file = drive.dos.resolve_existing(name);
  } catch (const platform::RunTimeError&) {
    return std::nullopt;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;  // a FIFO would block the reader
  platform::HostFileReader reader;
  std::string bytes;
  if (!reader.open(file) || !reader.read_all(bytes, longest_record)) return std::nullopt;
  return bytes;
}

// What a launch of the menu put into the ZZT directory, in capitals: the
// world being played and its saved games under their own names, which the
// clean-up packs back at the next start; none when there is no launch, or
// its record is not whole.
std::set<std::string> launched_files(SetUpDrive& drive) {
  const auto cleanup = record_file(drive, common::menu_file::cleanup);
  const auto forext = record_file(drive, common::menu_file::forext);
  const auto realname = record_file(drive, common::menu_file::realname);
  if (!cleanup || !forext || !realname) return {};
  const auto record = common::whole_launch_record(*cleanup, *forext, *realname);
  if (!record) return {};
  std::set<std::string> names = {platform::to_upper(record->world_file)};
  for (const auto& saved_game : record->saved_games) names.insert(platform::to_upper(saved_game.savegame_name));
  return names;
}

// The worlds and saved games in the ZZT directory that the next start of
// the menu takes in: every .ZZT and .SAV file there but those of excluded
// worlds and those a launch put there, by their DOS names.
std::vector<std::string> waiting_files(SetUpDrive& drive) {
  std::vector<std::string> waiting;
  platform::DirectoryListing listing;
  try {
    listing = drive.dos.list_directory(drive.zzt_directory);
  } catch (const platform::RunTimeError&) {
    return waiting;
  }
  const std::set<std::string> excluded = exclusions(drive.dos);
  const std::set<std::string> launched = launched_files(drive);
  for (const platform::DirectoryEntry& entry : listing.entries) {
    if (entry.is_directory) continue;
    const std::string name = platform::to_upper(entry.name);
    if (launched.count(name)) continue;
    if (name.ends_with(".ZZT")) {
      if (!excluded.count(name.substr(0, name.size() - 4))) waiting.push_back(entry.name);
    } else if (name.ends_with(".SAV")) {
      try {
        const auto world = recorded_world_name(drive.dos.resolve_existing(drive.zzt_directory + "\\" + entry.name));
        if (world && excluded.count(platform::to_upper(*world))) continue;
      } catch (const platform::RunTimeError&) {
      }
      waiting.push_back(entry.name);
    }
  }
  return waiting;
}

}  // namespace

void list_collection(SetUpDrive& drive, std::ostream& out) {
  common::Collection collection;
  try {
    collection = common::read_collection(drive.dos);
  } catch (const common::ListReadError& error) {
    throw Refusal("cannot read " + platform::to_upper(drive.dos.parse(error.list()).to_string()) + ": " +
                  platform::error_message(error.code()) +
                  ". The menu stops at it too; see karvo(1) for the menu directory's files.");
  }
  const auto orphans = saved_games_by_recorded_world(collection);

  std::size_t name_width = 8, title_width = 0;
  for (const std::string& name : collection.worlds) name_width = std::max(name_width, name.size());
  for (const auto& group : orphans) name_width = std::max(name_width, group.first.size());
  for (const std::string& title : collection.titles) title_width = std::max(title_width, title.size());
  const std::size_t number_width = std::to_string(collection.worlds.size()).size();
  auto line_of = [](std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return platform::cp437_to_utf8(line) + "\n";
  };
  std::string text;
  for (std::size_t i = 0; i < collection.worlds.size(); ++i) {
    std::string number = std::to_string(i + 1);
    text += line_of(std::string(number_width - number.size(), ' ') + number + "  " +
                    padded(collection.worlds[i], name_width) + "  " + padded(collection.titles[i], title_width) +
                    "  " + saved_game_names(collection, collection.saved_games_of[i]));
  }
  // Saved games are never hidden: those of a world the player does not
  // have (or removed) stand under the world name they record, with the
  // ids that the saved-game remover takes.
  if (!orphans.empty()) {
    text += "Saved games of worlds not in the list:\n";
    for (const auto& [world, records] : orphans)
      text += line_of(std::string(number_width, ' ') + "  " + padded(world, name_width) + "  " +
                      saved_game_names(collection, records));
  }
  const std::vector<std::string> waiting = waiting_files(drive);
  if (!waiting.empty()) {
    std::string line = "Waiting for the next start: ";
    for (std::size_t i = 0; i < waiting.size(); ++i) line += (i ? ", " : "") + waiting[i];
    text += line_of(line);
  }
  out << text << std::flush;
}

}  // namespace launcher
