// Packing files of the ZZT directory into the menu directory's archives with
// the outside archiver, and sorting the world list with the outside sort
// program. The archiver's own messages on the screen are all the user gets;
// the sort's result is checked before it replaces the world list, which
// every later start reads.
#include <algorithm>
#include <string>
#include <vector>

#include "common/commands.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/screen_colours.h"
#include "menu/menu_program.h"
#include "common/readers.h"
#include "platform/files.h"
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

namespace {

// The lines of a menu-directory file, sorted; none when it cannot be read.
std::vector<std::string> sorted_lines(MenuProgram& program, const char* name, bool must_exist) {
  std::vector<std::string> lines;
  try {
    platform::TextInput in(program.fs, name);
    while (!in.at_end()) lines.push_back(common::read_line(in));
    in.close();
  } catch (const platform::RunTimeError&) {
    if (must_exist) throw;
    lines.clear();
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Why the sort's output may not replace the world list: empty when it holds
// exactly the list's lines (in any order). A sort that could not run (a
// DOS program without a display, a missing program) or broke off leaves
// fewer lines, and the list would lose worlds.
std::string why_not_sorted(MenuProgram& program) {
  namespace menu_file = common::menu_file;
  const auto worlds = sorted_lines(program, menu_file::worlds, true);
  const auto sorted = sorted_lines(program, menu_file::sorted, false);
  if (worlds == sorted) return {};
  std::vector<std::string> kept;
  std::set_intersection(worlds.begin(), worlds.end(), sorted.begin(), sorted.end(), std::back_inserter(kept));
  const std::string sort = "The sort in " + program.config.sort_directory;
  if (kept.size() < worlds.size())
    return sort + " gave back " + std::to_string(kept.size()) + " of " + std::to_string(worlds.size()) +
           " worlds; the world list stays unsorted.";
  return sort + " gave back lines the world list lacks; it stays unsorted.";
}

}  // namespace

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
  if (const std::string why = why_not_sorted(program); !why.empty()) {
    program.show(why);
    program.show("Push a key...");
    program.wait_key();
    return;
  }
  platform::run_shell_command(program.console, program.fs,
                              common::copy(menu_file::sorted, menu_file::worlds, " /y>nul"));
}

}  // namespace menu
