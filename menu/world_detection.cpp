// New world detection: world files in the ZZT directory that are neither
// excluded nor in the world list are appended to it, their header name is
// made equal to their file name (saved games are tied to their world by that
// name), the list is sorted and the new files are moved into the world
// archive.
#include <optional>
#include <string>

#include "common/commands.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/number_forms.h"
#include "common/readers.h"
#include "common/world_name.h"
#include "menu/menu_program.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/process.h"

namespace menu {
namespace {

bool is_in_world_list(platform::FileSystem& fs, const std::string& name) {
  platform::TextInput worlds(fs, common::menu_file::worlds);
  do {
    if (common::read_item(worlds) == name) return true;
  } while (!worlds.at_end());
  return false;
}

// Appends the new worlds of `temp` to the world list and repairs their
// header names.
void index_new_worlds(MenuProgram& program) {
  auto& fs = program.fs;
  auto& screen = program.screen();
  const auto& config = program.config;
  platform::TextOutput worlds(fs, common::menu_file::worlds, platform::TextOutput::Mode::append);
  platform::TextInput temp(fs, common::menu_file::temp);
  do {
    const std::string name = common::read_item(temp);
    worlds.write_line(name);
    screen.print_piece("=-");
    screen.print_piece(name);
    screen.print_piece("-====");
    const std::string world_file = config.zzt_directory + "\\" + name + ".ZZT";
    std::string stored;
    {
      // A file too short for the name it declares is "Input past end of
      // file" here, before anything is written into it.
      platform::ByteFile file(fs, world_file);
      stored = common::read_world_name(file);
      file.close();
    }
    screen.print_piece(stored);
    screen.next_zone();
    screen.print_piece(common::number_form(static_cast<double>(stored.size())));
    screen.new_line();
    if (platform::to_upper(stored) == platform::to_upper(name)) continue;
    {
      platform::TextOutput modnames(fs, config.menu_directory_slash + common::menu_file::modnames,
                                    platform::TextOutput::Mode::append);
      modnames.write_line(stored);
      modnames.write_line(name);
      modnames.close();
    }
    program.show("Repairing ZZT world...");
    platform::ByteFile file(fs, world_file);
    common::write_world_name(file, name);
    file.close();
  } while (!temp.at_end());
  worlds.close();
  temp.close();
}

// A name the archiver would take for something else: indexed, the world
// would be packed but never unpacked again for a game.
void show_name_not_taken_literally(MenuProgram& program, const std::string& file_name) {
  program.show("Warning! World file not added:" + file_name);
  program.show(file_name.front() == '@' ? "The archiver reads a name beginning with @ as a list file."
                                        : "The archiver reads a name beginning with - as an option.");
  program.show("Rename the file and run Karvo again.");
  program.show("Push a key...");
  program.wait_key();
}

// One pass over `zztlist`: the .ZZT files of the ZZT directory that are
// neither excluded nor in the world list go into `zztzip` and `temp`, which
// are created at the first new world only: a run without one leaves the
// work files of an earlier run as they were. Returns whether there was one.
bool list_new_worlds(MenuProgram& program) {
  auto& fs = program.fs;
  platform::TextInput listing(fs, common::menu_file::zztlist);
  std::optional<platform::TextOutput> zztzip;
  std::optional<platform::TextOutput> temp;
  do {
    const std::string line = platform::to_upper(common::read_line(listing));
    if (!line.ends_with(".ZZT")) continue;
    if (!program.is_file_in_zzt_directory(line)) continue;
    const std::string name = line.substr(0, line.size() - 4);
    program.screen().print_piece(".");
    if (program.is_excluded(name)) continue;
    if (!common::archiver_takes_literally(line)) {
      show_name_not_taken_literally(program, line);
      continue;
    }
    if (is_in_world_list(fs, name)) {
      program.show("Warning! Duplicate file found" + name);
      program.show("Push a key...");
      program.wait_key();
      continue;
    }
    if (!zztzip) {
      zztzip.emplace(fs, common::menu_file::zztzip, platform::TextOutput::Mode::replace);
      temp.emplace(fs, common::menu_file::temp, platform::TextOutput::Mode::replace);
    }
    zztzip->write_line(name + ".ZZT");
    temp->write_line(name);
  } while (!listing.at_end());
  listing.close();
  const bool found = zztzip.has_value();
  if (zztzip) zztzip->close();
  if (temp) temp->close();
  return found;
}

}  // namespace

void detect_new_worlds(MenuProgram& program) {
  const common::Place place("detect_new_worlds");
  auto& fs = program.fs;
  const auto& config = program.config;
  const std::string& menu = config.menu_directory_slash;

  program.show("Reading ZZT directory...");
  program.error_report_armed = true;
  platform::run_shell_command(program.console, fs,
                              common::dir_listing(config.zzt_directory, menu + common::menu_file::zztlist));
  program.show("Auto-detecting new files...");
  program.show("Looking for new ZZT games...");

  if (!list_new_worlds(program)) {
    program.show("No new ZZT games were found.");
    return;
  }
  program.show("New ZZT games found!");
  program.show("Push a key...");
  program.wait_key();
  program.show("Indexing new games...");
  index_new_worlds(program);

  program.show("Sorting games...");
  // Compared with case: only the word in capitals switches sorting off.
  if (config.sort_directory != "NONE") sort_world_list(program);
  program.show("Compressing games...");
  run_archiver(program, common::archiver_list_arguments(menu, common::menu_file::world_archive,
                                                       common::menu_file::zztzip, "-m"));
}

}  // namespace menu
