#pragma once
// A DOS drive for the end-to-end scenarios: laid out with make-drive, set up
// the way a user sets it up, and filled with the worlds and saved games the
// play cycle starts from. Also the readers the scenarios check it with.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_drive.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux.h"

namespace scenarios {

namespace fs = std::filesystem;

// The keys of one whole play cycle, in the order the programs ask for them:
// the first start (new worlds, new saved games), FOREST chosen and played
// (a game saved under a new name and one saved over ADVENT), then the
// second start (the new saved game) and Q.
inline constexpr const char* cycle_keys =
    " "           // "New ZZT games found!" Push a key...
    " "           // "New saved games found!" Push a key...
    "22\r"        // the menu: CASTLE, CAVES, FOREST, WELCOME -> FOREST
    "SNEWONE\r"   // the game: a new saved game
    "SADVENT\r"   // and one saved over the old one
    "Q"           // the game ends; cont.bat starts karvo again
    " "           // "New saved games found!" Push a key...
    "Q";          // the menu: quit

class Drive : public test_support::TestDrive {
 public:
  // Lays out the kit, sets it up with the setup program as a user does, and
  // puts the cycle's worlds and saved games into the ZZT directory.
  Drive();

  fs::path menu() const { return path("KARVO"); }
  fs::path zzt() const { return path("ZZT"); }

  // COMMAND.COM /C karvo in the menu directory, headless, with `keys` on
  // standard input and the screen log in screen_log().
  test_support::RunResult run_karvo(const std::string& keys,
                                    const std::map<std::string, std::string>& environment = {}) const;

  // The bytes of the saved game ADVENT.SAV as they were put in at the start.
  const std::string& original_advent() const { return original_advent_; }

 private:
  std::string original_advent_;
};

// In a real terminal (tmux) of `width` x `height`, with `environment` added:
// COMMAND.COM /C karvo in
// the menu directory, as a user starts it there. The terminal stays open
// after the run, showing `ended` and the exit status below what it left (a
// pane that ends at once gets tmux's own message written over the last
// screen).
inline const std::string ended = "karvo ended with status ";
test_support::Tmux start_in_terminal(const Drive& drive, int width = 80, int height = 25,
                                     const std::map<std::string, std::string>& environment = {});

using test_support::find_entry;
// The bytes of that file ("" when missing: callers check existence first).
std::string read_entry(const fs::path& folder, const std::string& name);

// Puts the DOS sort program (assembled from tests/scenarios/dos_sort) into
// the drive's C:\DOS as SORT.COM, in place of the stand-in SORT.EXE, so
// that only the DOS program can answer to "sort". Empty, or why it cannot
// be done here (no dosbox, or no nasm to assemble it): the test then skips.
std::string use_the_dos_sort(const Drive& drive);
// The entry names of `folder`, in capitals.
std::set<std::string> entries(const fs::path& folder);

// Member names are compared in capitals: NameCase::upper.
using test_support::archive_member;
using test_support::archive_members;
using test_support::NameCase;

// The lines of a menu-directory text file, each of which must end in CR LF
// with nothing after the last; a line breaking that form is reported as a
// test failure.
std::vector<std::string> crlf_lines(const std::string& bytes);

}  // namespace scenarios
