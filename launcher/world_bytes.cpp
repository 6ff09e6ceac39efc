#include "launcher/world_bytes.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "common/collection.h"
#include "common/menu_files.h"
#include "common/stored_world.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "platform/plain_file.h"
#include "platform/shown_name.h"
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

// The DOS name (in capitals, no extension) of each world file in the ZZT
// directory, with its host name's stem: a long file name there
// ("Town of ZZT.zzt") is the name the player knows it by.
std::vector<std::pair<std::string, std::string>> loose_worlds(const SetUpDrive& drive) {
  std::vector<std::pair<std::string, std::string>> worlds;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(drive.zzt_folder, ec)) {
    if (platform::to_upper(entry.path().extension().string()) != world_extension) continue;
    const auto dos_path = drive.dos.to_dos(entry.path());
    if (!dos_path) continue;
    std::string dos_name = platform::to_upper(dos_path->to_string());
    dos_name = dos_name.substr(dos_name.rfind('\\') + 1);
    dos_name.resize(dos_name.size() - std::string_view(world_extension).size());
    worlds.emplace_back(dos_name, entry.path().stem().string());
  }
  std::sort(worlds.begin(), worlds.end());
  return worlds;
}

// The world stored under the menu name; a Refusal when it cannot be read.
std::optional<common::StoredWorld> stored_world(SetUpDrive& drive, const std::string& menu_name) {
  try {
    return common::read_stored_world(drive.dos, drive.config, menu_name + world_extension);
  } catch (const common::StoredWorldError& error) {
    throw Refusal(error.what());
  }
}

// The menu name of the world whose title, or whose long file name in the
// ZZT directory, the player gave (in any case). A Refusal when several
// have it.
std::optional<std::string> titled_world(const SetUpDrive& drive, const common::Collection& collection,
                                        std::string_view asked) {
  std::vector<std::string> titled;
  for (std::size_t i = 0; i < collection.worlds.size(); ++i)
    if (platform::equals_ignoring_case(platform::cp437_to_utf8(collection.titles[i]), asked))
      titled.push_back(platform::to_upper(collection.worlds[i]));
  for (const auto& [dos_name, stem] : loose_worlds(drive))
    if (platform::equals_ignoring_case(stem, asked) &&
        std::find(titled.begin(), titled.end(), dos_name) == titled.end())
      titled.push_back(dos_name);
  if (titled.empty()) return std::nullopt;
  if (titled.size() > 1) {
    std::string names;
    for (std::size_t i = 0; i < titled.size(); ++i) names += (i ? ", " : "") + titled[i];
    throw Refusal(std::string(asked) + " is the title of several worlds (" + names + "): name one of them");
  }
  return titled.front();
}

// How many one-character changes make `a` into `b` (Levenshtein).
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The worlds whose name or title is nearest the name asked for: those a
// few typing slips away and those that hold it or that it holds, the
// nearest first (then in menu order); at most five.
std::vector<std::string> nearest_worlds(const common::Collection& collection, std::string_view asked) {
  const std::string wanted = platform::to_upper(asked);
  if (wanted.empty()) return {};
  const std::size_t slips = std::max<std::size_t>(1, wanted.size() / 4);
  std::vector<std::pair<std::size_t, std::string>> near;  // distance, name
  for (std::size_t i = 0; i < collection.worlds.size(); ++i) {
    const std::string name = platform::to_upper(collection.worlds[i]);
    const std::string title = platform::to_upper(platform::cp437_to_utf8(collection.titles[i]));
    if (name.empty()) continue;
    auto holds = [&](const std::string& text) {
      return !text.empty() && (text.find(wanted) != std::string::npos || wanted.find(text) != std::string::npos);
    };
    std::size_t distance = edit_distance(name, wanted);
    if (!title.empty()) distance = std::min(distance, edit_distance(title, wanted));
    if (distance <= slips || holds(name) || holds(title)) near.emplace_back(distance, name);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < near.size() && i < 5; ++i) names.push_back(near[i].second);
  return names;
}

}  // namespace

std::string read_named_file(const fs::path& file, const std::string& shown, std::uint64_t limit,
                            const char* larger) {
  platform::PlainFileRead read = platform::read_plain_file(file, limit);
  switch (read.outcome) {
    case platform::PlainFileRead::Outcome::read:
      return std::move(read.bytes);
    case platform::PlainFileRead::Outcome::not_a_file:
      if (read.what_it_is == "a folder") throw Refusal(shown + " is a folder, not a file: name the files in it");
      throw Refusal(shown + " is not a file (" + read.what_it_is + ")");
    case platform::PlainFileRead::Outcome::too_large:
      throw Refusal(shown + " is larger than " + larger + " (" + std::to_string(read.size) + " bytes)");
    case platform::PlainFileRead::Outcome::failed:
      break;
  }
  throw Refusal(shown + " cannot be read (" + read.error.message() + ")");
}

std::string read_world_file(const fs::path& file, const std::string& shown) {
  return read_named_file(file, shown, world_format::max_world_size, "any ZZT world");
}

DriveWorld find_drive_world(SetUpDrive& drive, std::string_view name) {
  const std::string upper = platform::to_upper(name);
  const bool dos_name = upper.find('.') == std::string::npos && platform::is_valid_dos_name(upper + world_extension);
  // A DOS name is the world's own, listed or not yet (new in the ZZT
  // directory); else the name may be a world's title or long file name.
  std::optional<std::string> menu_name;
  std::optional<common::StoredWorld> stored;
  if (dos_name) {
    menu_name = upper;
    stored = stored_world(drive, upper);
  }
  // The whole collection only for a world not found by its own name: its
  // title or long file name, or the names nearest it, come from all of it.
  std::optional<common::Collection> collection;
  if (!stored) {
    collection = collection_of(drive.dos);
    if (auto other = titled_world(drive, *collection, name)) {
      menu_name = other;
      stored = stored_world(drive, *other);
    }
  }
  if (!stored) {
    const std::string said =
        platform::shown_host_name(drive.root) + " has no world " + (dos_name ? upper : platform::shown_host_name(name));
    const std::vector<std::string> near = nearest_worlds(*collection, name);
    if (!near.empty()) {
      std::string names;
      for (std::size_t i = 0; i < near.size(); ++i) names += (i ? ", " : "") + near[i];
      throw Refusal(said + " (did you mean " + names + "?)");
    }
    if (!dos_name)
      throw Refusal(said + ": a world's menu name is a DOS name of 1 to 8 characters; nor is it a world's title");
    throw Refusal(said + " (neither " + drive.config.menu_directory_slash + common::menu_file::world_archive +
                  ".zip nor " + drive.zzt_directory + " holds " + *menu_name + world_extension + ")");
  }
  DriveWorld found{{std::move(stored->bytes), std::move(stored->source)}, *menu_name, {}, {}};
  if (!collection) {
    // The lists read for this world alone: as the collection gives it,
    // and, when they cannot be read, as a collection that could not be.
    try {
      common::WorldEntry entry = common::read_world_entry(drive.dos, *menu_name);
      found.title = std::move(entry.title);
      for (common::SavesRecord& record : entry.saved_games) found.saved_games.push_back(std::move(record.savegame));
      return found;
    } catch (const platform::RunTimeError&) {
      collection.emplace();
    }
  }
  if (const auto listed = collection->find(*menu_name)) {
    found.title = collection->titles[*listed];
    for (std::size_t record : collection->saved_games_of[*listed])
      found.saved_games.push_back(collection->saved_games[record].savegame);
    return found;
  }
  // A world the list lacks (packed, or new in the ZZT directory): the title
  // and saved games of its own name.
  try {
    found.title = common::read_titles(drive.dos, {*menu_name}).front();
  } catch (const platform::RunTimeError&) {
  }
  for (const common::SavesRecord& record : collection->saved_games)
    if (platform::equals_ignoring_case(record.world, *menu_name)) found.saved_games.push_back(record.savegame);
  return found;
}

}  // namespace launcher
