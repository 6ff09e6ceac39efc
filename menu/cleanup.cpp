// Undoing a launch at the next start: the launched world's saved games get
// their ids back, the world and its saved games go back into the archives,
// and only then is the launch marker deleted and the unmanaged saved games
// given back their .SAV extension. Stopping anywhere before the marker is
// gone makes the next start run the whole step again, which is harmless.
#include <string>
#include <vector>

#include "common/commands.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/readers.h"
#include "menu/menu_program.h"
#include "platform/files.h"
#include "platform/process.h"

namespace menu {

void restore_after_launch(MenuProgram& program) {
  const common::Place place("restore_after_launch");
  auto& fs = program.fs;
  const auto& config = program.config;
  const std::string& menu = config.menu_directory_slash;

  program.show("Replacing uncompressed files...");
  program.show("Removing savegame names...");
  {
    platform::TextInput forext(fs, common::menu_file::forext);
    platform::TextInput realname(fs, common::menu_file::realname);
    fs.change_directory(config.zzt_directory);
    // Tested before each pair: a launch without saved games left both lists
    // empty, and then nothing is renamed.
    std::vector<SavedGameRename> renames;
    while (!forext.at_end() && !realname.at_end()) {
      const std::string id_name = common::read_line(forext);
      const std::string savegame_name = common::read_line(realname);
      renames.push_back({savegame_name, id_name, id_name});
    }
    forext.close();
    realname.close();
    prepare_saved_games_for_their_ids(program, renames);
    rename_saved_games(program, renames);
  }

  program.show("Recompressing...");
  run_archiver(program, common::archiver_list_arguments(menu, common::menu_file::saves_archive,
                                                        common::menu_file::cleanup, "-m -x*.zzt"));
  run_archiver(program, common::archiver_list_arguments(menu, common::menu_file::world_archive,
                                                        common::menu_file::cleanup, "-m -x*.sav"));

  // Only after both packings: until then the marker must survive, so that an
  // interrupted clean-up is done again at the next start.
  fs.remove(menu + common::menu_file::cleanup);

  program.show("Restoring excluded savegames...");
  fs.change_directory(config.zzt_directory);
  platform::run_shell_command(program.console, fs, common::ren("*.hmb", "*.sav"));
  fs.change_directory(config.menu_directory);
}

}  // namespace menu
