// brandove: takes one world, named by its file's base name, out of the
// world archive and the world list.
#include <string>
#include <vector>

#include "common/collection.h"
#include "common/commands.h"
#include "common/config.h"
#include "common/error_reports.h"
#include "common/menu_files.h"
#include "common/question.h"
#include "common/title_bar.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/process.h"
#include "utilities/remover/removers.h"

namespace remover {

void remove_world(platform::Console& console, platform::FileSystem& fs) {
  auto& screen = console.screen();
  const common::Config config = start_utility(console, fs, "Karvo world clearing utility");
  show(screen, "This program will remove worlds from karvo.");
  show(screen, "Enter the filename of the world");
  const std::string name = common::ask_question(console);
  const std::string wanted = platform::to_upper(name);
  if (wanted == "WELCOME") {
    show(screen, "You cannot remove the WELCOME world.");
    return;
  }

  const common::Place place("remove_world");
  const std::vector<std::string> entries = common::read_world_list(fs);
  bool listed = false;
  for (const std::string& entry : entries) listed = listed || platform::to_upper(entry) == wanted;
  // A name that is no entry removes nothing, and says so.
  if (!listed) refuse_in_one_line(screen, wanted + " is not in the world list; nothing was removed.");

  platform::TextOutput temp(fs, common::menu_file::temp, platform::TextOutput::Mode::replace);
  bool moved_out = false;
  for (const std::string& entry : entries) {
    if (platform::to_upper(entry) == wanted) {
      // Every matching entry leaves the list, but the world is moved out
      // once: a second move would find the first one's file here and stop.
      if (!moved_out) {
        // The member is named as typed; the archiver matches names without
        // regard to case.
        const MoveOut moved = move_out_of_archive(console, fs, config.archiver_directory,
                                                  std::string(common::menu_file::world_archive) + " " + name + ".zzt");
        if (moved == MoveOut::done) {
          for (int i = 0; i < 3; ++i) screen.new_line();
          show(screen, "Your world is in the " + config.menu_directory + " directory");
        }
        moved_out = true;
      }
    } else {
      temp.write_line(entry);
    }
  }
  temp.close();
  platform::run_shell_command(console, fs, common::copy(common::menu_file::temp, common::menu_file::worlds));
}

}  // namespace remover
