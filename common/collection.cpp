#include "common/collection.h"

#include <string_view>
#include <unordered_map>
#include <utility>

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
// names as they are or in capitals: a table of the first world of each
// name and, for each world, the next one of its name, so that nothing is
// allocated for a world but its table entry (and its name in capitals).
class WorldsByName {
 public:
  WorldsByName(const std::vector<std::string>& worlds, bool ignoring_case) : next_(worlds.size(), none) {
    if (ignoring_case) {
      upper_.reserve(worlds.size());
      for (const std::string& world : worlds) upper_.push_back(platform::to_upper(world));
    }
    const std::vector<std::string>& names = ignoring_case ? upper_ : worlds;
    first_.reserve(names.size());
    // From the last world back, so that each chain runs in menu order.
    for (std::size_t i = names.size(); i-- > 0;) {
      auto [entry, added] = first_.try_emplace(names[i], i);
      if (!added) next_[i] = std::exchange(entry->second, i);
    }
  }

  // The table holds views of the names in capitals, which stay put.
  WorldsByName(const WorldsByName&) = delete;
  WorldsByName& operator=(const WorldsByName&) = delete;

  // Calls `take` with the number of each world named `key` (in capitals
  // when ignoring case), in menu order; false when there is none.
  template <typename Take>
  bool each(std::string_view key, Take take) const {
    const auto found = first_.find(key);
    if (found == first_.end()) return false;
    for (std::size_t i = found->second; i != none; i = next_[i]) take(i, next_[i] == none);
    return true;
  }

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::string> upper_;  // when ignoring case: the names in capitals
  std::unordered_map<std::string_view, std::size_t> first_;
  std::vector<std::size_t> next_;  // parallel to the worlds
};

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
    const WorldsByName by_name(worlds, false);
    platform::TextInput in(fs, menu_file::desc);
    // Test first: desc may be empty. A later record of the same name wins.
    while (!in.at_end()) {
      TitleRecord record = read_title_record(in);
      by_name.each(record.name, [&](std::size_t i, bool last) {
        if (last) {
          titles[i] = std::move(record.title);
        } else {
          titles[i] = record.title;
        }
      });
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
  const WorldsByName by_name(collection.worlds, true);
  collection.saved_games_of.resize(collection.worlds.size());
  for (std::size_t r = 0; r < collection.saved_games.size(); ++r) {
    const std::string& world = collection.saved_games[r].world;
    const auto add = [&](std::size_t i, bool) { collection.saved_games_of[i].push_back(r); };
    if (world.empty() || !by_name.each(platform::to_upper(world), add)) collection.without_world.push_back(r);
  }
  return collection;
}

WorldEntry read_world_entry(platform::FileSystem& fs, std::string_view name) {
  WorldEntry entry;
  reading(menu_file::worlds, [&] {
    platform::TextInput in(fs, menu_file::worlds);
    do {
      std::string world = read_item(in);
      if (!entry.listed && platform::equals_ignoring_case(world, name)) entry.listed = std::move(world);
    } while (!in.at_end());
    in.close();
  });
  const std::string_view titled = entry.listed ? std::string_view(*entry.listed) : name;
  reading(menu_file::desc, [&] {
    platform::TextInput in(fs, menu_file::desc);
    // As read_titles: test first, and a later record of the name wins.
    while (!in.at_end()) {
      if (read_item(in) == titled) {
        entry.title = read_line(in);
      } else {
        skip_line(in);
      }
    }
    in.close();
  });
  reading(menu_file::saves, [&] {
    platform::TextInput in(fs, menu_file::saves);
    do {
      SavesRecord record = read_saves_record(in);
      if (!record.world.empty() && platform::equals_ignoring_case(record.world, name))
        entry.saved_games.push_back(std::move(record));
    } while (!in.at_end());
    in.close();
  });
  return entry;
}

}  // namespace common
