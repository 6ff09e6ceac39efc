#include <initializer_list>
#include <string>

#include "common/commands.h"
#include "common/error_reports.h"
#include "common/screen_colours.h"
#include "platform/process.h"
#include "utilities/remover/removers.h"

namespace remover {

namespace {

// Ends the program before the archive changes, saying why and what to do.
[[noreturn]] void refuse(platform::Screen& screen, std::initializer_list<std::string> lines) {
  screen.set_colors(common::dos_colours);
  for (const auto& line : lines) show(screen, line);
  show(screen, "Nothing was removed.");
  throw common::Refusal();
}

}  // namespace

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
  // The member is deleted from the archive only once the unpacking has
  // surely put its bytes here. A file of its name already here would be
  // kept (a "n" to the overwrite question) or be taken for the unpacked
  // one, so it stops the removal before anything changes.
  const std::string member = platform::to_upper(archive_and_member.substr(archive_and_member.find(' ') + 1));
  if (fs.exists(member)) {
    refuse(screen, {member + " is already here; the archive's copy would not replace it.",
                    "Move or rename that file, then run this program again."});
  }
  screen.set_colors(common::dos_colours);
  show(screen, unpack);
  const int unpacked = platform::run_shell_command(console, fs, unpack);
  // When PKUNZIP says the archive does not hold the member, there is
  // nothing in it to lose: a run killed after deleting the member, before
  // the list was rewritten, leaves that state, and this run finishes its
  // removal (the list loses the entry). Any other failure to unpack keeps
  // everything as it is.
  if (!fs.exists(member) && unpacked != common::pkunzip_no_files_found) {
    refuse(screen, {member + " could not be unpacked, so the archive keeps it."});
  }
  platform::run_shell_command(console, fs, remove);
  screen.set_foreground(common::prompt_foreground);
  show(screen, "Press a key...");
  screen.set_colors(common::status_colours);
  console.read_key();
}

}  // namespace remover
