#pragma once
// PKZIP and PKUNZIP on real ZIP files (through platform's ZIP reader and
// writer), working on DOS paths of the DOS stand-in and talking to the user
// through a console of plain text.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "programs/archiver/archiver_options.h"

namespace platform {
class FileSystem;
}

namespace archiver {

struct Console {
  std::function<void(std::string_view)> write;       // CP437 text, CR LF line ends
  // One key, as PKUNZIP takes its answers: a question never swallows more of
  // the type-ahead than one keystroke, so the keys meant for the program
  // that runs next stay where they are. Nothing at the end of input.
  std::function<std::optional<char>()> read_key;
};

// The console of the two programs: the text console's output and keys.
Console text_console();

// Exit statuses in PKWARE's manner; the suite never looks at them.
namespace exit_status {
inline constexpr int ok = 0;
inline constexpr int warning = 1;          // something was skipped or not found
inline constexpr int damaged_archive = 3;
inline constexpr int archive_missing = 9;
inline constexpr int no_files_found = 11;    // PKUNZIP: none of the named members is in the archive
inline constexpr int nothing_to_do = 12;
inline constexpr int list_file_error = 13;
inline constexpr int write_failed = 14;
inline constexpr int bad_options = 16;
inline constexpr int file_error = 18;
}  // namespace exit_status

// pkzip: adds (replacing members of the same name) or, with -d, deletes
// members. Files whose names the archive does not hold yet are added in
// place behind an undo record; replacing or deleting writes the archive
// anew, which takes the old one's place once it is complete. Either way a
// kill leaves the old archive or the new one, and with -m the files are
// deleted only once the new archive is on disk.
int run_pkzip(const ZipCommand& command, platform::FileSystem& fs, Console& console);

// pkunzip: writes members into the current directory; never overwrites a
// file without asking (one key, y or Y; anything else or the end of input
// keeps the file; a file that already holds the member's bytes is left
// without a question), never writes outside the current directory.
int run_pkunzip(const UnzipCommand& command, platform::FileSystem& fs, Console& console);

// Entry points of the two programs: parse the command tail and run.
int pkzip_main(std::string_view command_tail, platform::FileSystem& fs, Console& console);
int pkunzip_main(std::string_view command_tail, platform::FileSystem& fs, Console& console);

}  // namespace archiver
