// quintel: lists the indexed saved games, or takes one saved game, chosen
// by its ID number, out of the saves archive and the saves index.
#include <cmath>
#include <string>

#include "common/commands.h"
#include "common/config.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/number_forms.h"
#include "common/question.h"
#include "common/readers.h"
#include "common/saves_index.h"
#include "common/screen_colours.h"
#include "common/title_bar.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/process.h"
#include "utilities/remover/removers.h"

namespace remover {

namespace {

using common::SavesRecord;

// Only whole numbers from 1 to 9999 have a four-digit id; any other value
// would build an id that names no saved game of its own (-12 would give
// SG0012, someone else's). Savegame 0 never reaches this test.
bool fits_four_digit_id(double value) {
  return value >= 1 && value <= common::highest_saved_game_number && std::floor(value) == value;
}

void list_all_worlds(platform::Screen& screen, platform::FileSystem& fs) {
  const common::Place place("list_all_worlds");
  platform::TextInput in(fs, common::menu_file::saves);
  do {
    if (screen.cursor_column() == 80) screen.new_line();
    const SavesRecord record = common::read_saves_record(in);
    screen.print_piece(record.world);
    screen.print_piece("  ");
  } while (!in.at_end());
  in.close();
  screen.set_colors(common::dos_colours);
  screen.new_line();
}

void list_one_world(platform::Screen& screen, platform::FileSystem& fs,
                    const std::string& answer) {
  const common::Place place("list_one_world");
  const std::string wanted = platform::to_upper(answer);
  platform::TextInput in(fs, common::menu_file::saves);
  bool listed = false;
  do {
    const SavesRecord record = common::read_saves_record(in);
    if (platform::to_upper(record.world) == wanted) {
      listed = true;
      screen.print_piece("Name:");
      screen.print_piece(record.savegame);
      screen.print_piece("    Id:");
      screen.print_piece(common::number_form(common::saved_game_id_number(record.id)));
      screen.new_line();
    }
  } while (!in.at_end());
  in.close();
  // An id typed whole, as karvo list shows it, reads as a world name here:
  // the player is told the number that removes it.
  const bool id_form = wanted.size() == 6 && wanted.starts_with("SG") &&
                       wanted.find_first_not_of("0123456789", 2) == std::string::npos;
  if (!listed && id_form) {
    show(screen, wanted + " is the id of a saved game: enter its ID number, " +
                     std::to_string(std::stol(wanted.substr(2))) + ", to remove it.");
  }
  screen.set_colors(common::dos_colours);
  screen.new_line();
}

void remove_by_id(platform::Console& console, platform::FileSystem& fs,
                  const common::Config& config, double wanted) {
  const common::Place place("remove_by_id");
  auto& screen = console.screen();
  platform::TextInput in(fs, common::menu_file::saves);
  platform::TextOutput temp(fs, common::menu_file::temp, platform::TextOutput::Mode::replace);
  bool removed = false;
  do {
    const SavesRecord record = common::read_saves_record(in);
    if (!removed && common::saved_game_id_number(record.id) == wanted) {
      screen.print_piece("World:");
      screen.print_piece(record.world);
      screen.print_piece("   Name:");
      screen.print_piece(record.savegame);
      screen.new_line();
      show(screen, "Type YES to delete");
      if (platform::to_upper(common::ask_question(console)) != "YES") {
        show(screen, "Terminated");
        return;  // the files close; saves and the archive are as they were
      }
      const std::string id = common::saved_game_id(static_cast<long>(wanted));
      show(screen, id);
      // Checked before the archive changes: a savegame name that cannot go
      // on a command line stops the program with the member still packed.
      const std::string rename = common::ren(id + ".sav", record.savegame + ".sav");
      const MoveOut moved = move_out_of_archive(console, fs, config.archiver_directory,
                                                std::string(common::menu_file::saves_archive) + " " + id + ".sav");
      // An earlier run cut off after its rename left no file of the id.
      if (fs.exists(id + ".sav")) platform::run_shell_command(console, fs, rename);
      if (moved == MoveOut::done) {
        // The file under the name it has now: the rename fails when a file
        // of the savegame name is here already.
        const std::string file = platform::to_upper(fs.exists(id + ".sav") ? id : record.savegame) + ".SAV";
        for (int i = 0; i < 4; ++i) screen.new_line();
        show(screen, "Your save game file is in the " + config.menu_directory + " directory: " +
                         config.menu_directory_slash + file);
      }
      removed = true;
    } else {
      common::write_saves_record(temp, record);
    }
  } while (!in.at_end());
  in.close();
  temp.close();
  platform::run_shell_command(console, fs, common::copy(common::menu_file::temp, common::menu_file::saves, " /y"));
  // The shell's "1 file(s) copied" alone would read as a removal.
  if (!removed) {
    show(screen, "No saved game has the ID number " + std::to_string(static_cast<long>(wanted)) +
                     ". Nothing was removed.");
  }
  screen.set_colors(common::dos_colours);
}

}  // namespace

void remove_saved_game(platform::Console& console, platform::FileSystem& fs) {
  auto& screen = console.screen();
  const common::Config config = start_utility(console, fs, "Karvo savegame clearing utility");
  show(screen, "This will remove a saved game from karvo");
  show(screen, "Warning:don't remove all of the saved games. Always leave at least one.");
  show(screen, "Enter the filename of the world you want:Example: TOWN");
  show(screen, "or press ENTER to view a list of all the filenames with savegames.");
  show(screen, "If you know the ID number of the savegame you want to delete, enter it.");
  show(screen, "You cannot remove savegame 0.");
  const std::string answer = common::ask_question(console);
  const double value = common::numeric_value(answer);

  if (value == 0) {
    if (answer.empty()) {
      list_all_worlds(screen, fs);
    } else {
      list_one_world(screen, fs, answer);
    }
  } else if (!fits_four_digit_id(value)) {
    // No record written by the menu program can match, and a record that
    // did would be taken out under an id that is not its own.
    show(screen, "No saved game can have the ID number " + answer + ". Nothing was removed.");
    screen.set_colors(common::dos_colours);
  } else {
    remove_by_id(console, fs, config, value);
  }
}

}  // namespace remover
