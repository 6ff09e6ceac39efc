#pragma once
// One user at a time on a menu directory. Two programs of the suite working
// on one menu directory at once (in two windows) would replace each other's
// files, so each program holds the directory while it runs: an exclusive OS
// lock (flock) on its file INUSE, which the system drops whenever the last
// descriptor of it closes, by a kill or a power cut too, so that no stale
// lock ever needs removing by hand. A regular end removes the file as well;
// one left by a kill is no lock, only a name that the next program locks
// again. INUSE is the drive's user's own (0600): nobody else can open it,
// and one that is not a plain file of that user's is refused, not used.
//
// One window's batch cycle (karvo.bat, the menu, cont.bat, the game,
// karvo.bat and the menu again, all run by one command shell) is one user,
// and the game it plays must hold the directory too, although no program
// of ours runs then. So the lock outlives the menu the way a resident
// program stays behind on DOS: at a launch the menu hands its locked
// descriptor back to the shell that started it (over the state hand-back,
// a socket pair that this child alone inherited; see program_run), the
// shell keeps it and every program it starts inherits it (its number in
// KARVO_HOLD_FD), and the next program of the cycle takes it over, after a
// non-blocking flock on it has shown that it still holds the lock. A quit
// of the menu unlocks; the shell lets go of a kept lock when the command
// line that started the cycle has ended; any end of the shell releases it.
// Nothing of it is reachable by a name that another process could use.
#include <string>
#include <string_view>

namespace platform {

class FileSystem;

enum class HoldOutcome {
  held,               // this program holds the directory now
  in_use,             // another program holds it, in another window, or a game launched from one runs
  not_own_lock_file,  // INUSE is not this drive's own lock file: refused, not touched
  not_this_users,     // INUSE is the drive's, but this program's user cannot open it
};

struct DirectoryHold {
  HoldOutcome outcome = HoldOutcome::held;
  // For not_own_lock_file: "C:\KARVO\INUSE is not this drive's own lock
  // file (owned by nobody); remove it."; for not_this_users, whose drive
  // it is.
  std::string refusal;
};

// Takes the hold on the DOS directory `dos_directory` for the rest of this
// program's run (once per program): the lock this program inherited from
// its cycle when it is that directory's and still held, else a lock of its
// own. A directory that cannot be found, or where nobody can create the
// file, or a file system without locks, is not held and `held` is
// returned: the program then goes on as without holds, and its own steps
// report a missing directory as they always have.
DirectoryHold hold_directory(const FileSystem& fs, std::string_view dos_directory);

// At a launch, just before the program ends: hands the hold to the shell
// that started this program, which keeps it for the next program of the
// cycle. Does nothing when this program holds nothing, or when its parent
// is no shell of ours (it then ends as after a quit).
void keep_hold_for_next_program();

// A quit: the cycle is over, so the hold is let go of now (its file
// removed, the lock undone, also in the shell that kept it).
void let_go_of_hold();

// The command shell, once a command line that it was given (typed at its
// prompt, or after /C) has ended: a hold handed back by the cycle that the
// line started is let go of.
void let_go_of_kept_hold();

// Internal to platform/: taken from the environment at the program's
// start (KARVO_HOLD_FD, KARVO_HOLD_BACK), made close-on-exec.
void take_inherited_hold();
// The locked descriptor that a child inherits (-1: none): this program's
// hold, else the one kept for its cycle, else the one it inherited.
int hold_for_children();
// A host child's hand-back: the parent's end of the socket pair. What the
// child left there (a hold handed back, or word that it let go) is taken
// over once it has ended.
void take_handed_back_hold(int parent_end);

}  // namespace platform
