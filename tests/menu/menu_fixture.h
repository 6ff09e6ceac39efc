#pragma once
// A small drive for running karvoexe end to end: C:\KARVO holding the menu
// directory's files, an empty C:\ZZT, and a stand-in command shell at
// C:\COMMAND.COM that answers every command by writing the ZZT directory's
// listing into C:\KARVO\ZZTLIST (nothing else runs). The program runs
// headless with its keys on standard input and its screens logged.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/screen_text.h"
#include "tests/support/test_drive.h"
#include "tests/support/test_support.h"

namespace menu_test {

// The command tail karvo.bat hands over: a blank, the byte 255, argument 1.
inline const std::string karvo_tail = " \xff";

// The guard form of cont.bat that start-up writes.
inline const std::string guard_batch_file =
    "@echo off\r\necho Karvo was not exited properly. Push Q\r\necho to exit it.\r\n\r\n";

// Row 1 of the menu as shown: the help line centred in its 80 columns.
inline const std::string help_line =
    "        ENTER-Play,Q-Quit,T-Change title,Numpad 8,2:Move 9,3:Page change        ";

// Cell attributes as the screen log writes them, one cell.
inline constexpr const char* highlight_cell = "1F";  // 15 on 1
inline constexpr const char* normal_cell = "70";     // 0 on 7

struct MenuRun {
  test_support::RunResult result;
  std::vector<test_support::ScreenSnapshot> screens;
  // The last snapshot before the final key wait, and the one at the end.
  const test_support::ScreenSnapshot& before_last_key() const;
  const test_support::ScreenSnapshot& final_screen() const;
};

class MenuDrive {
 public:
  // Lays out the drive with a menu directory ready for the menu program:
  // karvo.cfg (sort directory NONE), exclude, lastsg, worlds "WELCOME",
  // desc with WELCOME's title, saves, and a listing of "ZZT.EXE" only.
  MenuDrive();

  const std::filesystem::path& root() const { return drive_.root(); }
  std::filesystem::path menu_dir() const { return drive_.path("KARVO"); }

  // Files of the menu directory, by their host names.
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  void remove(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names and bytes of every file in the menu directory.
  std::vector<std::pair<std::string, std::string>> menu_files() const;

  // The lines the stand-in shell writes as the ZZT directory's listing
  // (each ending in CR LF); with `write_listing` false it writes none.
  void set_listing(const std::string& bytes, bool write_listing = true) const;

  // Writes `worlds` with W1 .. Wn, one a line.
  void write_numbered_worlds(int count) const;

  // The drive itself, for a run of another form.
  const test_support::TestDrive& drive() const { return drive_; }

  // Runs karvoexe in C:\KARVO with `keys` on standard input.
  MenuRun run(const std::string& keys, const std::string& tail = karvo_tail) const;

 private:
  test_support::TestDrive drive_{test_support::TestDrive::Layout::empty};
};

// Row `row` (1-based) of a snapshot: its text and its 80 attribute cells.
using test_support::row_text;
std::string row_attributes(const test_support::ScreenSnapshot& screen, int row);
// A row of 80 cells of one attribute ("1F", "70").
std::string uniform_row(const char* cell);
// Text padded with blanks to 80 columns.
std::string padded(const std::string& text);
// The menu row of one world: name from column 1, title from 20, number form
// from 70.
std::string menu_row(const std::string& name, const std::string& title, int number);
// Rows of the text area (2-25) whose every cell has the highlight colours.
std::vector<int> highlighted_rows(const test_support::ScreenSnapshot& screen);

}  // namespace menu_test
