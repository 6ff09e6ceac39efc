// Packing files of the ZZT directory into the menu directory's archives with
// the outside archiver, and sorting the world list with the outside sort
// program. Neither step looks at what the outside program did: its own
// messages on the screen are all the user gets.
#include <string>

#include "common/commands.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/screen_colours.h"
#include "menu/menu_program.h"
#include "platform/process.h"

namespace menu {

void debug_pause(MenuProgram& program) {
  if (!program.debug) return;
  program.screen().set_foreground(common::prompt_foreground);
  program.show("Press a key...");
  program.wait_key();
}

void run_archiver(MenuProgram& program, std::string_view arguments) {
  const common::Place place("run_archiver");
  auto& screen = program.screen();
  const auto& config = program.config;
  screen.set_colors(common::dos_colours);
  // The list files hold bare names, which the archiver resolves against the
  // current directory: the ZZT directory.
  program.fs.change_directory(config.zzt_directory);
  const std::string line = common::pkzip_pack(config.archiver_directory, arguments);
  program.show(line);
  platform::run_shell_command(program.console, program.fs, line);
  program.fs.change_directory(config.menu_directory);
  debug_pause(program);
  screen.set_colors(common::status_colours);
}

void sort_world_list(MenuProgram& program) {
  namespace menu_file = common::menu_file;
  const common::Place place("sort_world_list");
  const auto& config = program.config;
  const std::string& menu = config.menu_directory_slash;
  program.show("Sorting...");
  platform::run_shell_command(program.console, program.fs,
                              common::copy(menu_file::worlds, menu_file::sorted, ">nul"));
  // The bare name "sort" is found by the shell in the current directory, so
  // the sort program of the configured directory is the one that runs.
  program.fs.change_directory(config.sort_directory);
  platform::run_shell_command(program.console, program.fs,
                              common::sort_file(menu + menu_file::worlds, menu + menu_file::sorted));
  program.fs.change_directory(config.menu_directory);
  platform::run_shell_command(program.console, program.fs,
                              common::copy(menu_file::sorted, menu_file::worlds, " /y>nul"));
}

}  // namespace menu
