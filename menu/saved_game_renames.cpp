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

namespace {

// SG0012.SAV -> SG0012.$$$: where a saved game waits while the name it goes
// to is still taken by another saved game of the set. No .SAV or .HMB name,
// so neither detection nor the launch's and clean-up's patterns touch it.
std::string temporary_name(const std::string& id_name) {
  return id_name.substr(0, id_name.find('.')) + ".$$$";
}

// SG0012.SAV -> SG0012.HMB: the name of an unmanaged saved game while a
// world is out; the clean-up's "ren *.hmb *.sav" gives it back.
std::string set_aside_name(const std::string& file_name) {
  return file_name.substr(0, file_name.find('.')) + ".HMB";
}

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

void prepare_saved_games_for_their_ids(MenuProgram& program, const std::vector<SavedGameRename>& renames) {
  auto& fs = program.fs;
  for (std::size_t i = 0; i < renames.size(); ++i) {
    const auto& r = renames[i];
    // A file that carries the id's name while the launched saved game still
    // carries its savegame name was made during the game (a game saved as
    // "SG0001"): it is set aside, so that neither the rename nor the packing
    // takes it for the launched one, and comes back with the unmanaged
    // saved games, to be indexed as the new saved game it is.
    if (fs.exists(r.to) && fs.exists(r.from) && !is_source_of_another(renames, i) &&
        !platform::equals_ignoring_case(r.from, r.to) && !fs.exists(set_aside_name(r.to))) {
      fs.rename(r.to, set_aside_name(r.to));
    }
  }
  for (const auto& r : renames) {
    // A saved game left waiting by a launch or clean-up that was cut off:
    // it goes to its id, where the packing finds it.
    const std::string waiting = temporary_name(r.id_name);
    if (fs.exists(waiting) && !fs.exists(r.id_name)) fs.rename(waiting, r.id_name);
  }
}

}  // namespace menu
