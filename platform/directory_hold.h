#pragma once
// One user at a time on a menu directory. Two programs of the suite working
// on one menu directory at once (in two windows) would replace each other's
// files, so each program holds the directory while it runs: an exclusive OS
// lock (flock) on its file INUSE, which the system drops whenever the
// holder ends, by a kill or a power cut too, so that no stale lock ever
// needs removing by hand. A regular end removes the file as well; one left
// by a kill is no lock, only a name that the next program locks again.
//
// One window's batch cycle (karvo.bat, the menu, cont.bat, the game,
// karvo.bat and the menu again, all run by one command shell) is one user,
// and the game it plays must hold the directory too, although no program
// of ours runs then. So a menu that launches a game leaves its lock to a
// small holder process (forked at the end, the locked descriptor
// inherited), which keeps it while the shell that ran the menu lives and
// hands the descriptor itself (SCM_RIGHTS over an abstract local socket
// named after the directory) to the next program of ours that this shell,
// or a shell started below it, starts: the lock is never let go between the
// two, and a program of another window, which has that shell among none of
// its ancestors, is turned away. A holder whose shell has ended gives the
// lock to whoever asks, and ends.
#include <string_view>

namespace platform {

class FileSystem;

// Takes the hold on the DOS directory `dos_directory` for the rest of this
// program's run (once per program). False: another program holds it, in
// another window, or a game launched from one is running. A directory that
// cannot be found, opened or locked (a file system without locks) is not
// held and true is returned: the program then goes on as without holds,
// and its own steps report a missing directory as they always have.
bool hold_directory(const FileSystem& fs, std::string_view dos_directory);

// At a launch, just before the program ends: keeps the hold past the end
// for the next program that the shell which started this one runs, as
// above. Does nothing when this program holds nothing, or when it has no
// parent left to keep it for.
void keep_hold_for_next_program();

}  // namespace platform
