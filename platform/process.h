#pragma once
// Starting other programs: found by DOS rules, run by content (a host
// executable natively, a DOS executable through the dosbox emulator), with
// the DOS state handed on and taken back.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Console;
class FileSystem;

enum class ExecutableKind { host, dos, batch };

// By content: ELF or "#!" is host, "MZ" is DOS, else a .BAT is a batch
// file and anything else DOS (a .COM image has no header at all, and DOS
// runs one under any name, ZZT.EXE included).
ExecutableKind executable_kind(const std::filesystem::path& host_file);

// DOS rules: `name` with a path or drive is looked up there, a bare name in
// the current directory; NAME.COM, NAME.EXE, NAME.BAT in this order when no
// extension is given. Returns the DOS path of the file found.
std::optional<std::string> find_program(const FileSystem& fs, std::string_view name);

// Standard streams of a child: -1 keeps the parent's. A stream redirected
// to a file also names it (its DOS path, or NUL): a DOS program runs in the
// emulator, which opens the file itself under that name on the same
// mapped folders. An unnamed stream (a pipe) does not reach a DOS program,
// whose keyboard and screen are then the emulator's own.
struct ChildStreams {
  int input = -1;
  int output = -1;
  std::string input_file;
  std::string output_file;
  bool output_appends = false;  // ">>"
};

// Runs the program file at `dos_path` with the command tail `tail` (as DOS
// would put it after the name, leading blank included) and waits for it.
// The child sees `fs`'s drives and directories; the DOS state it leaves
// behind is taken over into `fs`. Returns the exit status. A DOS program
// whose input and output are both files needs no window: it runs in the
// emulator without one, also where there is no display.
int run_program(FileSystem& fs, std::string_view dos_path, std::string_view tail,
                const ChildStreams& streams = {});

// For screen programs: runs one command line through the command shell
// (COMSPEC, else \COMMAND.COM of the current drive) with "/C", its output
// written into the console's screen as it arrives. A command line over 124
// characters is run-time error 5; a shell that cannot be started is 53.
// Returns the shell's exit status (results are never examined by callers).
int run_shell_command(Console& console, FileSystem& fs, std::string_view command_line);

// A host program started by a host tool (the karvo command) rather than by
// DOS: it gets our environment less the DOS state variables, plus
// `environment`, and starts in `working_directory`.
struct HostCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;
  std::filesystem::path working_directory;
  std::string* captured_output = nullptr;  // set: standard output and error are caught into it
  std::optional<std::string> input;        // set: standard input is these bytes, then its end
};

// Runs it and waits; Ctrl-C belongs to it meanwhile. Returns its exit
// status. A program that cannot be started is a RunTimeError.
int run_host_command(const HostCommand& command);

// Puts it in this process's place, terminal and all; returns only by
// throwing a RunTimeError when it cannot be started. (Nothing is captured.)
[[noreturn]] void replace_with_host_command(const HostCommand& command);

// The host file of the running program (the folders of an installed
// program are found from it).
std::filesystem::path running_program_file();

}  // namespace platform
