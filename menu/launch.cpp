// Launching a world: the files of the ZZT directory in the launch's way are
// set aside, the launch record goes into the menu directory, then the world
// and its saved games are unpacked into the ZZT directory under the names
// the user saved them as, zzt.cfg names the world, and cont.bat is written
// to start the game and afterwards the menu again.
#include <string>
#include <vector>

#include "common/batch_files.h"
#include "common/commands.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/readers.h"
#include "common/saves_index.h"
#include "common/screen_colours.h"
#include "menu/menu_program.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/process.h"

namespace menu {
namespace {

namespace menu_file = common::menu_file;

void run(MenuProgram& program, const std::string& line) {
  platform::run_shell_command(program.console, program.fs, line);
}

// The two unpack lines depend only on the configuration and the world's
// name: building them before anything is written means a name or directory
// the command builders refuse stops the launch with nothing changed.
struct UnpackLines {
  std::string saved_games;
  std::string world;
};

UnpackLines unpack_lines(const common::Config& config, const std::string& world_name) {
  const std::string& menu = config.menu_directory_slash;
  return {common::pkunzip_list(config.archiver_directory, menu, menu_file::saves_archive,
                               menu_file::forext),
          common::pkunzip_member_from(config.archiver_directory, menu, menu_file::world_archive,
                                      world_name + ".ZZT")};
}

// A saved game of the chosen world, from the saves index.
struct LaunchedSavedGame {
  std::string id_name;        // SG0012.SAV
  std::string savegame_name;  // MYGAME.SAV
};

// The chosen world's saved games, in the order of the saves index.
std::vector<LaunchedSavedGame> saved_games_of(MenuProgram& program, const std::string& world_name) {
  std::vector<LaunchedSavedGame> found;
  platform::TextInput saves(program.fs, menu_file::saves);
  const std::string chosen = platform::to_upper(world_name);
  do {
    const auto [world, id, savegame] = common::read_saves_record(saves);
    if (platform::to_upper(world) != chosen) continue;
    // The rename that gives this saved game its name back must be one the
    // builders accept; checked before the record holds it, so that a
    // record on disk never names a saved game the clean-up cannot rename.
    common::ren(id + ".SAV", savegame + ".SAV");
    program.show(platform::to_upper(savegame) + "-FOUND-");
    found.push_back({id + ".SAV", savegame + ".SAV"});
  } while (!saves.at_end());
  saves.close();
  return found;
}

// Every file of the ZZT directory under a name that the launch is about to
// give (the world's, its saved games' ids, savegame names and temporary
// names) is set aside, and so, when the world has saved games, is every
// other saved game: the game shows only the world's own, nothing is
// unpacked or renamed over a file of the player's, and the clean-up packs
// only what the launch put there. Done before the launch record exists, so
// that whenever a marker is found, each of its names in the ZZT directory
// is the launch's own. Returns the names still in the way.
std::vector<SetAsideFailure> clear_the_way(MenuProgram& program, const std::string& world_name,
                                           const std::vector<LaunchedSavedGame>& saved_games) {
  std::vector<std::string> names = {world_name + ".ZZT"};
  for (const auto& saved_game : saved_games) {
    names.push_back(saved_game.id_name);
    names.push_back(saved_game.savegame_name);
    names.push_back(temporary_name(saved_game.id_name));
  }
  return set_aside_in_zzt_directory(program, names, /*every_saved_game=*/!saved_games.empty());
}

// A file that holds a name the launch needs and cannot be moved: the launch
// gives back what it set aside and ends, having changed nothing.
[[noreturn]] void refuse_launch(MenuProgram& program, const std::vector<SetAsideFailure>& in_the_way) {
  for (const auto& failure : in_the_way) {
    program.show("Could not move " + failure.name + " in the ZZT directory out of the game's way:");
    program.show(failure.reason + ".");
  }
  give_back_set_aside_files(program);
  program.show("Nothing was changed. Move or rename that file, then choose the world again.");
  platform::exit_program(1);
}

// Writes the launch record (cleanup, forext, realname).
void write_launch_record(MenuProgram& program, const std::string& world_name,
                         const std::vector<LaunchedSavedGame>& saved_games) {
  auto& fs = program.fs;
  platform::TextOutput cleanup(fs, menu_file::cleanup, platform::TextOutput::Mode::replace);
  platform::TextOutput forext(fs, menu_file::forext, platform::TextOutput::Mode::replace);
  platform::TextOutput realname(fs, menu_file::realname, platform::TextOutput::Mode::replace);
  cleanup.write_line(world_name + ".ZZT");
  for (const auto& saved_game : saved_games) {
    cleanup.write_line(saved_game.id_name);
    forext.write_line(saved_game.id_name);
    realname.write_line(saved_game.savegame_name);
  }
  // On disk before the first file is unpacked.
  cleanup.sync();
  forext.sync();
  realname.sync();
  cleanup.close();
  forext.close();
  realname.close();
}

// Into the ZZT directory: the world's saved games, then the world.
void unpack_into_zzt_directory(MenuProgram& program, const UnpackLines& unpack,
                               bool saved_games_found) {
  auto& screen = program.screen();
  const auto& config = program.config;
  program.fs.change_directory(config.zzt_directory);
  if (saved_games_found) {
    program.show("Uncompressing...");
    run(program, unpack.saved_games);
    debug_pause(program);
    screen.set_colors(common::dos_colours);
  }
  run(program, unpack.world);
  debug_pause(program);
  screen.set_colors(common::dos_colours);
  program.fs.change_directory(config.menu_directory);
}

// The unpacked saved games, named by their ids, get their savegame names
// back: line k of forext is renamed to line k of realname.
void restore_savegame_names(MenuProgram& program) {
  auto& fs = program.fs;
  program.show("Restoring savegame names...");
  platform::TextInput forext(fs, menu_file::forext);
  platform::TextInput realname(fs, menu_file::realname);
  fs.change_directory(program.config.zzt_directory);
  std::vector<SavedGameRename> renames;
  do {
    const std::string id_name = common::read_line(forext);
    const std::string savegame_name = common::read_line(realname);
    renames.push_back({id_name, savegame_name, id_name});
  } while (!forext.at_end());
  forext.close();
  realname.close();
  rename_saved_games(program, renames);
}

// From here on the game may run and save: at the clean-up, a file under an
// id's name is then one the game made (see prepare_saved_games_for_their_ids).
void mark_launch_complete(MenuProgram& program, const std::string& world_name) {
  platform::TextOutput played(program.fs, program.config.menu_directory_slash + menu_file::played,
                              platform::TextOutput::Mode::replace);
  played.write_line(world_name + ".ZZT");
  played.sync();
  played.close();
}

// zzt.cfg names the world the game loads.
void write_zzt_cfg(MenuProgram& program, const std::string& world_name) {
  platform::TextOutput zzt_cfg(program.fs,
                               program.config.zzt_directory + "\\" + common::zzt_file::zzt_cfg,
                               platform::TextOutput::Mode::replace);
  zzt_cfg.write_line(world_name);
  zzt_cfg.close();
}

}  // namespace

void launch_world(MenuProgram& program, const std::string& world_name) {
  const common::Place place("launch_world");
  auto& screen = program.screen();
  const auto& config = program.config;

  screen.set_colors(common::dos_colours);
  screen.set_window(1, 25);
  screen.clear_window();

  const UnpackLines unpack = unpack_lines(config, world_name);
  const auto saved_games = saved_games_of(program, world_name);
  const bool saved_games_found = !saved_games.empty();
  // A mark of an earlier launch whose record went missing: it must not tell
  // the clean-up of this one that the game has run.
  const std::string played = config.menu_directory_slash + menu_file::played;
  if (program.fs.exists(played)) program.fs.remove(played);

  program.show("Extracting files...");
  if (saved_games_found) program.show("Backing up excluded saved games...");
  const auto in_the_way = clear_the_way(program, world_name, saved_games);
  if (!in_the_way.empty()) refuse_launch(program, in_the_way);

  write_launch_record(program, world_name, saved_games);
  // From here on the complete launch record is on disk.
  unpack_into_zzt_directory(program, unpack, saved_games_found);
  if (saved_games_found) restore_savegame_names(program);
  mark_launch_complete(program, world_name);

  program.show("Files have been extracted!!!");
  program.show("Editing ZZT config file...");
  write_zzt_cfg(program, world_name);

  program.show("Creating new batch file:");
  common::write_cont_bat(
      program.fs, config.menu_directory_slash,
      common::launch_cont_bat_lines(config.zzt_directory, config.menu_directory, program.debug));

  // karvo.bat goes on with the bare "cont", which must find cont.bat in the
  // directory that is current when the program ends.
  program.fs.change_directory(config.menu_directory);
  end_program(program, ExitCondition::success);
}

}  // namespace menu
