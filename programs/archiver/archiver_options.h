#pragma once
// The command lines of pkzip and pkunzip, the subset the suite uses plus a
// few neighbouring options, parsed from the DOS command tail.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace archiver {

// A bad command line: what() is the message for the user, which the
// programs' own report gives (pkzip_main, pkunzip_main).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file name or pattern given on the command line, or a list file ("@LIST")
// holding one name a line.
struct FileName {
  bool is_list = false;
  std::string text;  // the name, pattern or list file path, as given
  bool operator==(const FileName&) const = default;
};

struct ZipCommand {
  std::string archive;                // as given, ".ZIP" added when it has no extension
  std::vector<FileName> files;        // in command-line order
  std::vector<FileName> exclusions;   // "-xPATTERN" and "-x@LIST"
  bool move = false;                  // -m
  bool delete_members = false;        // -d
  int level = 0;                      // deflate level 1-9; 0: the usual level; -1: store (-e0)
};

struct UnzipCommand {
  std::string archive;
  std::vector<FileName> members;      // none: every member
  bool overwrite = false;             // -o: overwrite existing files without asking
};

// Blank-separated words of a command tail.
std::vector<std::string> split_words(std::string_view tail);

// "C:\KARVO\world" -> "C:\KARVO\world.ZIP"; a name with an extension stays.
std::string with_zip_extension(std::string_view archive);

// Option letters are taken in either case; options may stand anywhere.
// Throws UsageError for an unknown option or a missing archive name.
ZipCommand parse_zip_command(std::string_view tail);
UnzipCommand parse_unzip_command(std::string_view tail);

// The names of a list file: one a line (CR LF, LF or CR), blanks around a
// name dropped, empty lines skipped, nothing after a Ctrl-Z.
std::vector<std::string> parse_list_file(std::string_view content);

}  // namespace archiver
