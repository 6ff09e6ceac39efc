#pragma once
// The text side of the command shell: splitting a command line into its
// command word, its tail and its redirections, and batch parameters. Pure
// functions, so they are tested without drives. Wildcards and path
// components are platform's (platform/dos_names.h), as every DOS program
// shares them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace platform {
class RunTimeError;
}

namespace shell {

// The line end the shell writes, as DOS does.
inline constexpr const char* dos_line_end = "\r\n";

bool is_blank(char c);  // a blank or a tab
std::string trim(std::string_view text);  // blanks and tabs off both ends

// "C:\KARVO\" + "WORLDS", "C:" + "WORLDS", "" + "WORLDS", "SUB" + "A.TXT".
std::string join_path(std::string_view directory, std::string_view name);
// A directory part as the file system lists it: "." for the current one.
std::string listed_directory(std::string_view directory);

// What the shell says of a file it could not open: `missing` when the file
// or its directory is not there, else the error's own message.
std::string opening_failure(const platform::RunTimeError& error, std::string_view missing);

// Positional arguments and "/X" switches (upper case, without the slash);
// a switch may follow a name without a blank ("C:\ZZT/b").
struct Arguments {
  std::vector<std::string> positional;
  std::vector<std::string> switches;
  bool has(std::string_view name) const {
    for (const std::string& s : switches) {
      if (s == name) return true;
    }
    return false;
  }
};
Arguments parse_arguments(std::string_view tail);

// One output redirection (">FILE" or ">>FILE"), in the order written.
struct OutputRedirection {
  std::string target;
  bool append = false;
};

// A command line with its redirections taken out. `command` keeps every
// other byte exactly as typed (blanks around the redirections included),
// as DOS hands the rest to the program.
struct RedirectedLine {
  std::string command;
  std::optional<std::string> input;          // last "<FILE"
  std::vector<OutputRedirection> outputs;    // every ">" / ">>", last one wins
  bool missing_target = false;               // a "<" or ">" without a name
};
RedirectedLine split_redirections(std::string_view line);

// The command word and everything after it. The word ends at a blank, a
// tab or one of DOS's separators ("/", ",", ";", "=", "+"); `tail` starts at
// that character, so " \xFF..." reaches a program unchanged.
struct CommandWord {
  std::string word;
  std::string tail;
};
CommandWord split_command(std::string_view line);  // leading blanks skipped

// DOS upper case: the ASCII letters only (CP437 bytes above 127 unchanged).
using platform::to_upper;
using platform::equals_ignoring_case;

// Batch line with %0-%9 replaced by the arguments (missing ones by nothing)
// and %% by one percent sign; any other "%" stays as it is.
std::string substitute_parameters(std::string_view line, const std::vector<std::string>& arguments);

// True when `name` (a redirection target or copy argument) names the NUL
// device: its last component is NUL, with or without an extension.
bool is_nul_device(std::string_view dos_path);

}  // namespace shell
