#include "launcher/collection_list.h"

#include <algorithm>
#include <map>
#include <vector>

#include "common/menu_files.h"
#include "common/readers.h"
#include "common/saves_index.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/run_time_error.h"

namespace launcher {

namespace {

struct ListedWorld {
  std::string name;
  std::string title;
  std::string saved_games;  // "SAVED (SG0000), LEVEL2 (SG0003)"
};

// The world list as the menu loads it: one item a record, the first read
// in any case.
std::vector<std::string> read_world_list(platform::FileSystem& dos) {
  platform::TextInput in(dos, common::menu_file::worlds);
  std::vector<std::string> names;
  do {
    names.push_back(common::read_item(in));
  } while (!in.at_end());
  return names;
}

// The titles as the menu loads them: name item and title line, the last
// record of a name winning; the name compared exactly.
std::map<std::string, std::string> read_titles(platform::FileSystem& dos) {
  platform::TextInput in(dos, common::menu_file::desc);
  std::map<std::string, std::string> titles;
  while (!in.at_end()) {
    std::string name = common::read_item(in);
    titles[name] = common::read_line(in);
  }
  return titles;
}

std::vector<common::SavesRecord> read_saves_index(platform::FileSystem& dos) {
  platform::TextInput in(dos, common::menu_file::saves);
  std::vector<common::SavesRecord> records;
  do {
    records.push_back(common::read_saves_record(in));
  } while (!in.at_end());
  return records;
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

void list_collection(SetUpDrive& drive, std::ostream& out) {
  std::vector<ListedWorld> worlds;
  const char* reading = common::menu_file::worlds;
  try {
    for (std::string& name : read_world_list(drive.dos)) worlds.push_back({std::move(name), {}, {}});
    reading = common::menu_file::desc;
    const auto titles = read_titles(drive.dos);
    reading = common::menu_file::saves;
    const auto saves = read_saves_index(drive.dos);
    for (ListedWorld& world : worlds) {
      if (auto title = titles.find(world.name); title != titles.end()) world.title = title->second;
      // A saved game belongs to the world whose name its record holds, in
      // any case, as the launch finds them.
      for (const common::SavesRecord& record : saves) {
        if (world.name.empty() || !platform::equals_ignoring_case(record.world, world.name)) continue;
        if (!world.saved_games.empty()) world.saved_games += ", ";
        world.saved_games += record.savegame + " (" + record.id + ")";
      }
    }
  } catch (const platform::RunTimeError& error) {
    throw Refusal("cannot read " + platform::to_upper(drive.dos.parse(reading).to_string()) + ": " +
                  platform::error_message(error.code()) +
                  ". The menu stops at it too; see karvo(1) for the menu directory's files.");
  }

  std::size_t name_width = 8, title_width = 0;
  for (const ListedWorld& world : worlds) {
    name_width = std::max(name_width, world.name.size());
    title_width = std::max(title_width, world.title.size());
  }
  const std::size_t number_width = std::to_string(worlds.size()).size();
  std::string text;
  for (std::size_t i = 0; i < worlds.size(); ++i) {
    const ListedWorld& world = worlds[i];
    std::string number = std::to_string(i + 1);
    std::string line = std::string(number_width - number.size(), ' ') + number + "  " + padded(world.name, name_width) +
                       "  " + padded(world.title, title_width) + "  " + world.saved_games;
    line.erase(line.find_last_not_of(' ') + 1);
    text += platform::cp437_to_utf8(line) + "\n";
  }
  out << text << std::flush;
}

}  // namespace launcher
