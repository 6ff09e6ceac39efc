// Launching a world: the launch record goes into the menu directory first,
// then the world and its saved games are unpacked into the ZZT directory
// under the names the user saved them as, zzt.cfg names the world, and
// cont.bat is written to start the game and afterwards the menu again.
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

// Writes the launch record (cleanup, forext, realname) from the saves index;
// returns whether the world has saved games.
bool write_launch_record(MenuProgram& program, const std::string& world_name) {
  auto& fs = program.fs;
  bool saved_games_found = false;
  platform::TextOutput cleanup(fs, menu_file::cleanup, platform::TextOutput::Mode::replace);
  platform::TextInput saves(fs, menu_file::saves);
  platform::TextOutput forext(fs, menu_file::forext, platform::TextOutput::Mode::replace);
  platform::TextOutput realname(fs, menu_file::realname, platform::TextOutput::Mode::replace);
  cleanup.write_line(world_name + ".ZZT");
  const std::string chosen = platform::to_upper(world_name);
  do {
    const auto [world, id, savegame] = common::read_saves_record(saves);
    if (platform::to_upper(world) != chosen) continue;
    // The rename that gives this saved game its name back must be one the
    // builders accept; checked before the record holds it, so that a
    // record on disk never names a saved game the clean-up cannot rename.
    common::ren(id + ".SAV", savegame + ".SAV");
    program.show(platform::to_upper(savegame) + "-FOUND-");
    saved_games_found = true;
    cleanup.write_line(id + ".SAV");
    forext.write_line(id + ".SAV");
    realname.write_line(savegame + ".SAV");
  } while (!saves.at_end());
  cleanup.close();
  saves.close();
  forext.close();
  realname.close();
  return saved_games_found;
}

// Into the ZZT directory: the unmanaged saved games there get ".hmb" when
// the world's own come out, then its saved games and the world are unpacked.
void unpack_into_zzt_directory(MenuProgram& program, const UnpackLines& unpack,
                               bool saved_games_found) {
  auto& screen = program.screen();
  const auto& config = program.config;
  program.fs.change_directory(config.zzt_directory);
  program.show("Extracting files...");
  if (saved_games_found) {
    program.show("Backing up excluded saved games...");
    run(program, common::ren("*.sav", "*.hmb"));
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
  const bool saved_games_found = write_launch_record(program, world_name);
  // From here on the complete launch record is on disk.
  unpack_into_zzt_directory(program, unpack, saved_games_found);
  if (saved_games_found) restore_savegame_names(program);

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
