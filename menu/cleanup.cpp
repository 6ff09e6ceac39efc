// Undoing a launch at the next start: the launched world's saved games get
// their ids back, the world and its saved games go back into the archives,
// and only when none of them is left in the ZZT directory is the launch
// marker deleted and each file that was set aside given its name back.
// Stopping anywhere before the marker is gone makes the next start run the
// whole step again, which is harmless. The record is read as data: a marker
// found without its whole record (which a launch never leaves) is made
// whole again from the world it names and the saves index.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/commands.h"
#include "common/error_reports.h"
#include "common/launch_record.h"
#include "common/menu_files.h"
#include "menu/menu_program.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/program.h"
#include "platform/run_time_error.h"

namespace menu {

namespace {

namespace menu_file = common::menu_file;

using common::LaunchRecord;

// The record's files as they stand in the menu directory; a file that is
// missing or cannot be read makes the record not whole.
std::optional<LaunchRecord> whole_launch_record(MenuProgram& program) {
  std::string files[3];
  const char* names[3] = {menu_file::cleanup, menu_file::forext, menu_file::realname};
  for (int i = 0; i < 3; ++i) {
    try {
      files[i] = platform::read_whole_file(program.fs, names[i]);
    } catch (const platform::RunTimeError&) {
      return std::nullopt;
    }
  }
  return common::whole_launch_record(files[0], files[1], files[2]);
}

// The renames that give the launched saved games their ids back.
std::vector<SavedGameRename> renames_to_ids(const LaunchRecord& record) {
  std::vector<SavedGameRename> renames;
  for (const auto& saved_game : record.saved_games)
    renames.push_back({saved_game.savegame_name, saved_game.id_name, saved_game.id_name});
  return renames;
}

// The world of a record that is not whole: the marker's first line, else
// the mark that a complete launch leaves, when it names a world file.
std::optional<std::string> world_of_cut_record(MenuProgram& program) {
  for (const char* name : {menu_file::cleanup, menu_file::played}) {
    const std::string path = program.config.menu_directory_slash + name;
    std::string bytes;
    try {
      bytes = platform::read_whole_file(program.fs, path);
    } catch (const platform::RunTimeError&) {
      continue;
    }
    const auto end = bytes.find("\r\n");
    if (end == std::string::npos) continue;
    const std::string world_file = bytes.substr(0, end);
    if (common::names_a_file_of(world_file, ".ZZT")) return world_file;
  }
  return std::nullopt;
}

void tell_of_cut_record(MenuProgram& program, const std::string& line) {
  program.show(line);
  program.show("Push a key...");
  program.wait_key();
}

// A marker whose record is not whole (cut by an older version, emptied or
// edited by hand): the record is made again from the world it names and
// the saves index, as the launch makes it. Nothing when it names no world.
std::optional<LaunchRecord> remade_launch_record(MenuProgram& program) {
  const auto world_file = world_of_cut_record(program);
  if (world_file) {
    const std::string world_name = world_file->substr(0, world_file->size() - 4);
    try {
      write_launch_record(program, world_name, saved_games_of(program, world_name));
      if (auto record = whole_launch_record(program)) {
        tell_of_cut_record(program, "The last launch's record was cut short; it was made anew from the saves index.");
        return record;
      }
    } catch (const platform::RunTimeError&) {
      // A saves index that cannot be read, or a saved game the launch
      // would not take: the record names no saved game then.
    }
  }
  tell_of_cut_record(program, "The last launch's record names no world: only the files set aside go back.");
  return std::nullopt;
}

// A file of the game's saved games that is not the launched one and cannot
// be moved out of the way: renaming and packing would file it as the
// launched one, so nothing is packed until the player moves it.
[[noreturn]] void stop_for_files_in_the_way(MenuProgram& program, const std::vector<SetAsideFailure>& in_the_way) {
  for (const auto& failure : in_the_way) {
    program.show(failure.name + " in the ZZT directory is not the launched saved game of that id,");
    program.show("and it could not be moved out of the way: " + failure.reason + ".");
  }
  program.show("Nothing was packed. Move or rename that file, then start Karvo again.");
  program.show("Push a key...");
  program.wait_key();
  platform::exit_program(1);
}

// What the archiver's packing left of the launch in the ZZT directory.
struct LeftOver {
  std::vector<std::string> files;
  bool world = false;        // the world file is among them
  bool saved_games = false;  // and saved games
};

LeftOver left_in_zzt_directory(MenuProgram& program, const std::string& world_file,
                               const std::vector<SavedGameRename>& renames) {
  LeftOver left;
  auto check = [&](const std::string& name, bool& kind) {
    if (name.empty() || !program.is_file_in_zzt_directory(name)) return;
    for (const auto& file : left.files) {
      if (platform::equals_ignoring_case(file, name)) return;
    }
    left.files.push_back(platform::to_upper(name));
    kind = true;
  };
  check(world_file, left.world);
  for (const auto& r : renames) {
    check(r.id_name, left.saved_games);
    check(temporary_name(r.id_name), left.saved_games);
    check(r.from, left.saved_games);
  }
  return left;
}

// Why an archive took nothing: one it cannot write is named with the
// system's reason; else the archiver's own message, on the screen above,
// tells (a full disk, say).
std::string why_not_packed(MenuProgram& program, const char* archive) {
  const std::string file = platform::to_upper(archive) + ".ZIP";
  try {
    platform::ByteFile probe(program.fs, program.config.menu_directory_slash + archive + ".zip");
    probe.close();
  } catch (const platform::RunTimeError& error) {
    return file + " cannot be written: " + platform::error_message(error.code()) + ".";
  }
  return "The archiver's message above says why it did not pack into " + file + ".";
}

// The marker stays, so the next start packs them again; this start goes no
// further, so that nothing of the launch is indexed as new in the meantime.
[[noreturn]] void stop_for_files_left(MenuProgram& program, const LeftOver& left) {
  program.show("The last game could not be packed back. Still in the ZZT directory:");
  std::string names;
  for (const auto& file : left.files) names += (names.empty() ? "" : " ") + file;
  program.show(names);
  if (left.world) program.show(why_not_packed(program, menu_file::world_archive));
  if (left.saved_games) program.show(why_not_packed(program, menu_file::saves_archive));
  program.show("Nothing is lost: they stay where they are, and the next start packs them again.");
  program.show("Make room on the disk or make the archive writable, then start Karvo again.");
  program.show("Push a key...");
  program.wait_key();
  platform::exit_program(1);
}

}  // namespace

void restore_after_launch(MenuProgram& program) {
  const common::Place place("restore_after_launch");
  auto& fs = program.fs;
  const auto& config = program.config;
  const std::string& menu = config.menu_directory_slash;

  // A launch that sets files aside keeps the record of them; one of an
  // older version set the saved games aside by pattern and kept none.
  const bool set_aside_by_record = fs.exists(menu + menu_file::set_aside);

  program.show("Replacing uncompressed files...");
  const std::optional<LaunchRecord> record = whole_launch_record(program);
  const std::optional<LaunchRecord> launched = record ? record : remade_launch_record(program);
  if (!launched) {
    // Nothing of a launch can be told apart in the ZZT directory: only
    // what the set-aside record names goes back.
    if (fs.exists(menu + menu_file::played)) fs.remove(menu + menu_file::played);
    fs.remove(menu + menu_file::cleanup);
    program.show("Restoring excluded savegames...");
    give_back_set_aside_files(program);
    return;
  }
  program.show("Removing savegame names...");
  std::vector<SavedGameRename> renames = renames_to_ids(*launched);
  {
    fs.change_directory(config.zzt_directory);
    const bool game_may_have_run = fs.exists(menu + menu_file::played);
    const auto in_the_way = prepare_saved_games_for_their_ids(program, renames, game_may_have_run);
    if (!in_the_way.empty()) stop_for_files_in_the_way(program, in_the_way);
    // The files the game made are set aside: from here on an id's file is
    // the launched one, also for a run that starts over after a cut.
    if (game_may_have_run) fs.remove(menu + menu_file::played);
    rename_saved_games(program, renames);
  }

  program.show("Recompressing...");
  run_archiver(program, common::archiver_list_arguments(menu, menu_file::saves_archive,
                                                        menu_file::cleanup, "-m -x*.zzt"));
  run_archiver(program, common::archiver_list_arguments(menu, menu_file::world_archive,
                                                        menu_file::cleanup, "-m -x*.sav"));

  // Only when nothing of the launch is left in the ZZT directory: until
  // then the marker must survive, so that the next start packs it back.
  const LeftOver left = left_in_zzt_directory(program, launched->world_file, renames);
  if (!left.files.empty()) stop_for_files_left(program, left);
  fs.remove(menu + menu_file::cleanup);

  program.show("Restoring excluded savegames...");
  // Only what was set aside gets its name back: a file the player named
  // .HMB himself stays as it is. The set-aside of an older launch is undone
  // the way it was made.
  give_back_set_aside_files(program);
  if (!set_aside_by_record) {
    fs.change_directory(config.zzt_directory);
    platform::run_shell_command(program.console, fs, common::ren("*.hmb", "*.sav"));
    fs.change_directory(config.menu_directory);
  }
}

}  // namespace menu
