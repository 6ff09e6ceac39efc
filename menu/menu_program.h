#pragma once
// The menu program's shared state and steps. Each step lives in its own
// source: start-up, menu screen, title editing, exit and errors, launch,
// clean-up, world detection, saved-game detection, archive and sort commands.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/config.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/run_time_error.h"

namespace menu {

// Everything start-up reads once and every later phase uses.
struct MenuProgram {
  platform::Console& console;
  platform::FileSystem& fs;
  common::Config config{};
  bool debug = false;
  std::vector<std::string> exclusions{};  // entries 1..E of `exclude` (index 0 = entry 1)
  std::set<std::string> excluded_names{};  // the exclusions in capitals, for is_excluded
  long saved_game_counter = 0;          // from `lastsg`
  // Set by detect_new_worlds as it shows "Reading ZZT directory...": from
  // then on a run-time error goes through error_report first.
  bool error_report_armed = false;

  platform::Screen& screen() { return console.screen(); }
  // "Show": the text at the cursor, then a line end.
  void show(std::string_view text);
  // Whether a world's name is one of the exclusions, case ignored.
  bool is_excluded(std::string_view name) const;
  // Whether a name of the ZZT directory's listing is a file that can be
  // opened: the listing also names directories and entries the drive
  // refuses (links leading off the drive), which are no worlds or saved
  // games and are passed over.
  bool is_file_in_zzt_directory(std::string_view listed_name) const;
  // A key wait (not echoed).
  std::uint8_t wait_key() { return console.read_key(); }
};

// Start-up: the whole run of karvoexe from the refusal check on. Does not
// return normally: the program ends through end_program or an error.
void run_menu_program(MenuProgram& program);

// exit_and_errors.cpp
// How a regular end came about; shown after "Exit condition:".
enum class ExitCondition { success, quitted, error };
constexpr std::string_view exit_condition_text(ExitCondition condition) {
  switch (condition) {
    case ExitCondition::success: return "Success.";
    case ExitCondition::quitted: return "Quitted";
    case ExitCondition::error: return "Error";
  }
  return {};
}
[[noreturn]] void end_program(MenuProgram& program, ExitCondition exit_condition);
[[noreturn]] void quit_path(MenuProgram& program);
// Shows "--ERROR--", "Report to " + contact, "Line: 0 ", "Code: N " and
// rethrows the error (the caller's frame then gives the fatal error report).
[[noreturn]] void error_report(MenuProgram& program, const platform::RunTimeError& error);

// menu_screen.cpp
[[noreturn]] void menu_loop(MenuProgram& program);
// Writes one menu entry at the cursor's row without a line end: the name
// from column 1, the title from column 20, the number form of the world
// number from column 70. A name longer than 19 characters or a title longer
// than 50 is cut, so that every entry keeps to its own row (the highlight
// and the selected world number depend on it).
void write_menu_entry(platform::Screen& screen, std::string_view name, std::string_view title,
                      int world_number);

// title_editing.cpp
struct WorldTables {
  std::vector<std::string> worlds;  // world table, entry i at index i-1
  std::vector<std::string> titles;  // parallel
};
void change_title(MenuProgram& program, WorldTables& tables, int world_number, int row);

// world_view.cpp: the world's title screen over the menu until a key, then
// the menu as it was (key V).
void view_world(MenuProgram& program, const std::string& name, const std::string& title);
// Draws the title screen, or the one line saying why the world cannot be
// read, over the menu (what V shows before its key wait).
void draw_world_view(MenuProgram& program, const std::string& name, const std::string& title);

// world_search.cpp: the worlds whose name or title holds a text (key /).
class WorldSearch {
 public:
  // The names and titles in capitals, made once: a key typed then costs
  // one search of each, however long the list.
  explicit WorldSearch(const WorldTables& tables);
  // The first world (index from 0) from `start` on, wrapping at the end,
  // whose name or title holds `text`, case ignored.
  std::optional<int> find_from(std::string_view text, int start) const;

 private:
  std::vector<std::string> names_, titles_;
};

// A file of the ZZT directory that could not be set aside (set_aside.cpp).
struct SetAsideFailure {
  std::string name;    // the file that is still in the way
  std::string reason;  // what the system said
};

// saved_game_renames.cpp: a world's saved games between ids and savegame
// names, in the ZZT directory (the current directory).
struct SavedGameRename {
  std::string from;     // file names, NAME.SAV
  std::string to;
  std::string id_name;  // the saved game's id name (SG0012.SAV), from or to
};
// All renames of the set as one, whatever their order: a rename whose
// target is still the name of another saved game of the set goes through a
// temporary name. Shell "ren" commands; their results are not examined.
void rename_saved_games(MenuProgram& program, const std::vector<SavedGameRename>& renames);
// Before the clean-up's renames (savegame name -> id): a file that holds an
// id's name but is not the launched saved game is set aside (a game saved
// under that name while `game_may_have_run`, or one beside the launched
// saved game), and a saved game left under a temporary name by a run that
// was cut off goes to its id. Returns the files that could not be set aside.
std::vector<SetAsideFailure> prepare_saved_games_for_their_ids(MenuProgram& program,
                                                               const std::vector<SavedGameRename>& renames,
                                                               bool game_may_have_run);
// SG0012.SAV -> SG0012.$$$: where a saved game of the set waits while the
// name it goes to is still taken by another one.
std::string temporary_name(const std::string& id_name);

// set_aside.cpp: files of the ZZT directory kept out of a game's way, each
// written into the record `setaside` before it is renamed.
// Sets aside every file of the ZZT directory that `names` name, and with
// `every_saved_game` every .SAV file there, each under a free name (NAME.HMB,
// else NAME.H01 ...). Returns those of `names` that could not be moved.
std::vector<SetAsideFailure> set_aside_in_zzt_directory(MenuProgram& program, const std::vector<std::string>& names,
                                                        bool every_saved_game);
// Gives each recorded file whose own name is free its name back, and keeps
// the others in the record for a later start.
void give_back_set_aside_files(MenuProgram& program);

// launch.cpp
[[noreturn]] void launch_world(MenuProgram& program, const std::string& world_name);
// cleanup.cpp
void restore_after_launch(MenuProgram& program);
// world_detection.cpp
void detect_new_worlds(MenuProgram& program);
// saved_game_detection.cpp (ends the program on a bad saved game)
void detect_new_saved_games(MenuProgram& program);
// archive_commands.cpp
// In debug mode, "Press a key..." in white and a key wait after an outside
// program, so that its messages can be read; nothing otherwise.
void debug_pause(MenuProgram& program);
void run_archiver(MenuProgram& program, std::string_view arguments);
void sort_world_list(MenuProgram& program);

}  // namespace menu
