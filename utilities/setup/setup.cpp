#include "utilities/setup/setup.h"

#include <string>
#include <string_view>

#include "common/batch_files.h"
#include "common/commands.h"
#include "common/error_reports.h"
#include "common/menu_directory_hold.h"
#include "common/menu_files.h"
#include "common/question.h"
#include "common/show.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/run_time_error.h"

namespace setup {

using common::show;

namespace {

bool is_directory_on_drive(platform::FileSystem& fs, const std::string& path) {
  try {
    return fs.is_directory(path);
  } catch (const platform::RunTimeError&) {
    return false;  // no path DOS takes, or a drive that is not there
  }
}

// The sort directory, or the word NONE in capitals. A directory that is
// not there would stop every start that finds a new world at the sort, so
// it is asked for again at once.
std::string ask_sort_directory(platform::Console& console, platform::FileSystem& fs) {
  for (;;) {
    std::string answer = common::ask_question(console);
    if (answer == "NONE" || is_directory_on_drive(fs, answer)) return answer;
    show(console.screen(), answer + " is not a directory on this drive. Type NONE to keep the list unsorted.");
  }
}

}  // namespace

void run_setup(platform::Console& console, platform::FileSystem& fs) {
  const common::Place place("setup");
  auto& screen = console.screen();
  screen.clear_window();
  show(screen, "KARVO");
  show(screen, "Setup program");
  show(screen, "First enter the path that the menu is in");
  show(screen, "Etc:   C:\\KARVO");
  const std::string menu_directory = common::ask_question(console);
  // The directory that the files go into, as soon as it is named.
  common::hold_menu_directory(console, fs, menu_directory);
  show(screen, "Enter the ZZT directory.");
  const std::string zzt_directory = common::ask_question(console);
  show(screen, "Enter the pkware(pkzip.exe and pkunzip.exe) directory");
  const std::string archiver_directory = common::ask_question(console);
  show(screen, "Enter the path of the sort program.");
  show(screen, "This is usually C:\\DOS for dos or Windows 3.1 users or C:\\WINDOWS\\COMMAND");
  show(screen, "for Windows 95 users");
  show(screen, "Type NONE(In all caps!) if you don't want to sort.");
  const std::string sort_directory = ask_sort_directory(console, fs);
  show(screen, "");
  show(screen, "Writing to configuration file...");

  // A missing directory stops here, before any file is written. A menu
  // directory on another drive is made the current drive as well: changing
  // only that drive's directory would leave the files on this one, where
  // the menu program never looks for them.
  fs.change_directory(menu_directory);
  const char drive = fs.parse(menu_directory).drive;
  if (drive != fs.current_drive()) fs.set_current_drive(drive);

  // Both files are written new, synced and renamed over the old ones, so
  // that a setup run again over a working installation and killed on the
  // way leaves each file either as it was or complete, never empty.
  platform::ReplacingTextOutput config(fs, common::menu_file::karvo_cfg);
  config.write_line(zzt_directory);
  config.write_line(menu_directory);
  config.write_line(archiver_directory);
  config.write_line(sort_directory);
  config.commit();

  show(screen, "Creating batch files...");
  // In place before the renaming runs: a kill during it then leaves a
  // complete karvo.bat beside the new karvo.cfg.
  platform::ReplacingTextOutput batch(fs, common::menu_file::karvo_bat);
  for (const auto& line : common::karvo_bat_lines()) batch.write_line(line);
  batch.commit();

  show(screen, "Preparing world archives...");
  platform::run_shell_command(console, fs, common::ren(common::menu_file::delivered_archives, common::menu_file::archives));
  show(screen, "Setup complete");
  show(screen, "Type KARVO to start the ZZT menu.");
}

}  // namespace setup
