// What both removal utilities do first.
#include "common/config.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/menu_directory_hold.h"
#include "common/screen_colours.h"
#include "common/title_bar.h"
#include "utilities/remover/removers.h"

namespace remover {

common::Config start_utility(platform::Console& console, platform::FileSystem& fs,
                             std::string_view title) {
  const common::Place place("start");
  auto& screen = console.screen();
  screen.set_colors(common::status_colours);
  screen.clear_window();
  screen.locate(1, 1);
  screen.set_colors(common::title_bar_colours);
  common::show_title_bar(screen, "Loading...");
  show(screen, "Configuration file loading...");
  const common::Config config = common::read_config(fs, 3);
  // Both work in the current directory, the menu directory.
  common::hold_menu_directory(console, fs, ".");
  common::show_title_bar(screen, title);
  // The launched world and its saved games are in the ZZT directory, and
  // the next start packs them back under the records of the launch: a
  // saved game or world taken out now would come back, or be packed under
  // an id no record names.
  if (fs.exists(common::menu_file::cleanup)) {
    refuse(screen, {"A world is still out of the archives: the last game was not packed back.",
                    "Start KARVO first, then run this program again."});
  }
  return config;
}

}  // namespace remover
