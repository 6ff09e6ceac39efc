#include <string>

#include "common/commands.h"
#include "common/error_reports.h"
#include "platform/process.h"
#include "utilities/remover/removers.h"

namespace remover {

void move_out_of_archive(platform::Console& console, platform::FileSystem& fs,
                         std::string_view archiver_directory,
                         std::string_view archive_and_member) {
  const common::Place place("move_out_of_archive");
  auto& screen = console.screen();
  // Both lines are built (and their names checked) before either runs, so a
  // name that cannot go on a command line stops the program before the
  // archive changes.
  const std::string unpack = common::pkunzip_member(archiver_directory, archive_and_member);
  const std::string remove = common::pkzip_delete(archiver_directory, archive_and_member);
  screen.set_colors(7, 0);
  show(screen, unpack);
  platform::run_shell_command(console, fs, unpack);
  platform::run_shell_command(console, fs, remove);
  screen.set_foreground(15);
  show(screen, "Press a key...");
  screen.set_colors(1, 15);
  console.read_key();
}

}  // namespace remover
