#include <optional>
#include <string>

#include "common/commands.h"
#include "common/error_reports.h"
#include "common/screen_colours.h"
#include "platform/process.h"
#include "utilities/remover/archive_contents.h"
#include "utilities/remover/removers.h"

namespace remover {

namespace {

// Steps 4 and 5 of every way through: the prompt in 15 on 0, then a key
// waited for in 1 on 15.
void press_a_key(platform::Console& console) {
  auto& screen = console.screen();
  screen.set_foreground(common::prompt_foreground);
  show(screen, "Press a key...");
  screen.set_colors(common::status_colours);
  console.read_key();
}

// The stored name of the one member the archiver would take for `member`,
// or nothing when the archive no longer holds it. The archiver takes the
// name as a pattern and matches it without regard to case: it would unpack
// one of several members it matches and delete them all, so a pattern and
// a name held twice refuse, as does an archive that cannot be read.
std::optional<std::string> archived_member(platform::Screen& screen, platform::FileSystem& fs,
                                           const std::string& archive, const std::string& member) {
  if (member.find_first_of("*?") != std::string::npos) {
    refuse(screen, {member + " is a pattern: the archiver would take every member it matches."});
  }
  const ArchivedMembers archived = members_named(fs, archive, member);
  if (!archived.why_unreadable.empty()) {
    refuse(screen, {archive + " cannot be read: " + archived.why_unreadable + "; it keeps " + member + ".",
                    "Repair it with the archiver or another tool, then run this program again."});
  }
  if (archived.names.size() > 1) {
    refuse(screen, {archive + " holds " + member + " more than once, in different cases.",
                    "Unpacking would give one of them and deleting would take them all.",
                    "Take them out with another tool, then run this program again."});
  }
  if (archived.names.empty()) return std::nullopt;
  return archived.names.front();
}

// Runs the archiver's delete. The archive, read again, says whether it took
// the member out, whatever the archiver's status. When it did not, the
// copy that this run unpacked goes again (the archive still holds those
// bytes) and the program ends saying why, before the caller changes its
// list.
void delete_member(platform::Console& console, platform::FileSystem& fs, const std::string& archive,
                   const std::string& member, const std::string& remove, bool unpacked_here) {
  auto& screen = console.screen();
  platform::run_shell_command(console, fs, remove);
  // An archive left without members may be gone: it holds the member no more.
  if (!fs.exists(archive)) return;
  const ArchivedMembers left = members_named(fs, archive, member);
  if (!left.why_unreadable.empty()) {
    // Whatever became of the archive, the copy here may be the only one.
    refuse(screen, {archive + " cannot be read after deleting " + member + ": " + left.why_unreadable + ".",
                    "The copy of " + member + " here stays; repair the archive, then run this program again."});
  }
  if (left.names.empty()) return;
  if (unpacked_here) fs.remove(member);
  const platform::HostResult writable = fs.can_be_rewritten(archive);
  refuse_in_one_line(screen, archive + " cannot be written: " +
                                 (writable ? "the archiver could not delete " + member + " from it"
                                           : writable.error().message()) +
                                 ". Nothing was removed.");
}

// A file of the member's name is here already. It is what an earlier run
// of this removal, cut off, left: while the archive holds the member, when
// it holds the member's bytes; once the archive no longer holds it (the
// caller's list still names it), whatever it holds. Then the removal
// finishes from where that run stopped. Any other file is the user's: the
// unpack would keep it (a "n" to the overwrite question) or be taken for
// it, so nothing changes.
void finish_earlier_run(platform::Console& console, platform::FileSystem& fs, const std::string& archive,
                        const std::string& member, const std::optional<std::string>& stored,
                        const std::string& remove) {
  auto& screen = console.screen();
  if (!stored) {
    show(screen, member + " is already here and " + archive + " no longer holds it: an earlier run took it out.");
  } else if (file_holds_member(fs, archive, *stored, member)) {
    show(screen, member + " is already here with the archive's bytes: an earlier run unpacked it.");
    delete_member(console, fs, archive, member, remove, false);
  } else {
    refuse(screen, {member + " is already here; the archive's copy would not replace it.",
                    "Move or rename that file, then run this program again."});
  }
}

}  // namespace

MoveOut move_out_of_archive(platform::Console& console, platform::FileSystem& fs,
                            std::string_view archiver_directory, std::string_view archive_and_member) {
  const common::Place place("move_out_of_archive");
  auto& screen = console.screen();
  // Both lines are built (and their names checked) before either runs, so a
  // name that cannot go on a command line stops the program before the
  // archive changes.
  const std::string unpack = common::pkunzip_member(archiver_directory, archive_and_member);
  const std::string remove = common::pkzip_delete(archiver_directory, archive_and_member);
  const std::size_t blank = archive_and_member.find(' ');
  const std::string archive = platform::to_upper(std::string(archive_and_member.substr(0, blank)) + ".zip");
  const std::string member = platform::to_upper(archive_and_member.substr(blank + 1));
  screen.set_colors(common::dos_colours);

  // No archive: nothing of the member exists to lose, and the archiver
  // could neither unpack nor delete anything.
  if (!fs.exists(archive)) {
    show(screen, archive + " is missing, so it holds no " + member + " to take out.");
    press_a_key(console);
    return MoveOut::archive_missing;
  }
  const std::optional<std::string> stored = archived_member(screen, fs, archive, member);
  if (fs.exists(member)) {
    finish_earlier_run(console, fs, archive, member, stored, remove);
  } else if (!stored) {
    // An earlier run took the member out and its file went on (renamed,
    // moved): nothing is left to lose.
    show(screen, archive + " no longer holds " + member + ", so there is nothing to take out.");
  } else {
    show(screen, unpack);
    platform::run_shell_command(console, fs, unpack);
    // The member is deleted from the archive only once the unpacking has
    // put its bytes here.
    if (!fs.exists(member)) refuse(screen, {member + " could not be unpacked, so the archive keeps it."});
    delete_member(console, fs, archive, member, remove, true);
  }
  press_a_key(console);
  return MoveOut::done;
}

}  // namespace remover
