#include "common/collection.h"

#include <unordered_map>

#include "common/menu_files.h"
#include "common/readers.h"
#include "common/title_records.h"
#include "platform/files.h"

namespace common {

namespace {

// Runs `read` on the list `list`, naming the list in the error it stops at.
template <typename Read>
auto reading(const char* list, Read read) {
  try {
    return read();
  } catch (const ListReadError&) {
    throw;
  } catch (const platform::RunTimeError& error) {
    throw ListReadError(error, list);
  }
}

// The world numbers of each name (a name may stand more than once), the
// names as they are or in capitals.
std::unordered_map<std::string, std::vector<std::size_t>> numbers_by_name(const std::vector<std::string>& worlds,
                                                                          bool ignoring_case) {
  std::unordered_map<std::string, std::vector<std::size_t>> numbers;
  numbers.reserve(worlds.size());
  for (std::size_t i = 0; i < worlds.size(); ++i)
    numbers[ignoring_case ? platform::to_upper(worlds[i]) : worlds[i]].push_back(i);
  return numbers;
}

}  // namespace

std::vector<std::string> read_world_list(platform::FileSystem& fs) {
  return reading(menu_file::worlds, [&] {
    platform::TextInput in(fs, menu_file::worlds);
    std::vector<std::string> names;
    do {
      names.push_back(read_item(in));
    } while (!in.at_end());
    in.close();
    return names;
  });
}

std::vector<std::string> read_titles(platform::FileSystem& fs, const std::vector<std::string>& worlds) {
  return reading(menu_file::desc, [&] {
    std::vector<std::string> titles(worlds.size());
    const auto numbers_of = numbers_by_name(worlds, false);
    platform::TextInput in(fs, menu_file::desc);
    // Test first: desc may be empty. A later record of the same name wins.
    while (!in.at_end()) {
      TitleRecord record = read_title_record(in);
      const auto found = numbers_of.find(record.name);
      if (found == numbers_of.end()) continue;
      for (std::size_t i : found->second) titles[i] = record.title;
    }
    in.close();
    return titles;
  });
}

std::vector<SavesRecord> read_saves_index(platform::FileSystem& fs) {
  return reading(menu_file::saves, [&] {
    platform::TextInput in(fs, menu_file::saves);
    std::vector<SavesRecord> records;
    do {
      records.push_back(read_saves_record(in));
    } while (!in.at_end());
    in.close();
    return records;
  });
}

std::optional<std::size_t> Collection::find(std::string_view name) const {
  for (std::size_t i = 0; i < worlds.size(); ++i) {
    if (platform::equals_ignoring_case(worlds[i], name)) return i;
  }
  return std::nullopt;
}

Collection read_collection(platform::FileSystem& fs) {
  Collection collection;
  collection.worlds = read_world_list(fs);
  collection.titles = read_titles(fs, collection.worlds);
  collection.saved_games = read_saves_index(fs);
  // Each record is looked up once: linear in the lists' lengths.
  const auto numbers_of = numbers_by_name(collection.worlds, true);
  collection.saved_games_of.resize(collection.worlds.size());
  for (std::size_t r = 0; r < collection.saved_games.size(); ++r) {
    const std::string& world = collection.saved_games[r].world;
    const auto found = world.empty() ? numbers_of.end() : numbers_of.find(platform::to_upper(world));
    if (found == numbers_of.end()) {
      collection.without_world.push_back(r);
      continue;
    }
    for (std::size_t i : found->second) collection.saved_games_of[i].push_back(r);
  }
  return collection;
}

}  // namespace common
