// The renames between a world's saved-game ids and savegame names, at a
// launch (id -> savegame name) and at the clean-up (savegame name -> id).
// Ids and savegame names of one world may be the same texts (a game saved
// in the game as "SG0001" while QUEST1 is stored as SG0001), so the renames
// of one set are done as one: none depends on the order of the lists.
#include <string>
#include <vector>

#include "common/commands.h"
#include "menu/menu_program.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace menu {

// No .SAV or .HMB name, so neither detection nor the launch's and clean-up's
// set-asides take it for a saved game.
std::string temporary_name(const std::string& id_name) {
  return id_name.substr(0, id_name.find('.')) + ".$$$";
}

namespace {

bool is_source_of_another(const std::vector<SavedGameRename>& renames, std::size_t i) {
  for (std::size_t j = 0; j < renames.size(); ++j) {
    if (j != i && platform::equals_ignoring_case(renames[i].to, renames[j].from)) return true;
  }
  return false;
}

}  // namespace

void rename_saved_games(MenuProgram& program, const std::vector<SavedGameRename>& renames) {
  auto run = [&](const std::string& from, const std::string& to) {
    platform::run_shell_command(program.console, program.fs, common::ren(from, to));
  };
  std::vector<bool> waits(renames.size());
  for (std::size_t i = 0; i < renames.size(); ++i) {
    waits[i] = !platform::equals_ignoring_case(renames[i].from, renames[i].to) && is_source_of_another(renames, i);
  }
  for (std::size_t i = 0; i < renames.size(); ++i) {
    if (waits[i]) run(renames[i].from, temporary_name(renames[i].id_name));
  }
  for (std::size_t i = 0; i < renames.size(); ++i) {
    if (!waits[i] && !platform::equals_ignoring_case(renames[i].from, renames[i].to)) run(renames[i].from, renames[i].to);
  }
  for (std::size_t i = 0; i < renames.size(); ++i) {
    if (waits[i]) run(temporary_name(renames[i].id_name), renames[i].to);
  }
}

std::vector<SetAsideFailure> prepare_saved_games_for_their_ids(MenuProgram& program,
                                                               const std::vector<SavedGameRename>& renames,
                                                               bool game_may_have_run) {
  auto& fs = program.fs;
  const std::string zzt = program.config.zzt_directory + "\\";
  // A file under an id's name that is no savegame name of the set was not
  // put there by the launch: the game saved it under that name (a game
  // saved as "SG0001", after the player deleted QUEST1 or beside it), or it
  // lies beside the launched saved game. Set aside, it is neither renamed
  // over nor packed as the launched one, and comes back with the unmanaged
  // saved games, to be indexed as the new saved game it is. Once the
  // renames of a clean-up have begun, an id's file is a launched one.
  std::vector<std::string> foreign;
  for (std::size_t i = 0; i < renames.size(); ++i) {
    const auto& r = renames[i];
    if (platform::equals_ignoring_case(r.from, r.to) || is_source_of_another(renames, i)) continue;
    if (fs.exists(zzt + r.to) && (game_may_have_run || fs.exists(zzt + r.from))) foreign.push_back(r.to);
  }
  auto in_the_way = set_aside_in_zzt_directory(program, foreign, /*every_saved_game=*/false);
  for (const auto& r : renames) {
    // A saved game left waiting by a launch or clean-up that was cut off:
    // it goes to its id, where the packing finds it.
    const std::string waiting = zzt + temporary_name(r.id_name);
    if (fs.exists(waiting) && !fs.exists(zzt + r.id_name)) fs.rename(waiting, zzt + r.id_name);
  }
  return in_the_way;
}

}  // namespace menu
