#include "launcher/collection_list.h"

#include <algorithm>
#include <vector>

#include "common/collection.h"
#include "platform/cp437.h"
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

  std::size_t name_width = 8, title_width = 0;
  for (const std::string& name : collection.worlds) name_width = std::max(name_width, name.size());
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
  out << text << std::flush;
}

}  // namespace launcher
