#pragma once
// The command shell stand-in (COMMAND.COM): one command line after "/C",
// or an interactive prompt; the built-ins dir, type, ren, copy, cd, echo,
// cls, exit, drive changes, batch files and redirection. Programs are found and
// started through the platform, which also hands the DOS state on.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/process.h"

namespace platform {
class StreamFile;
}

namespace shell {

struct CopySource;
struct CopyTarget;
struct RedirectedLine;
struct Redirections;

// Where a command's standard output goes: the shell's own standard output,
// or a redirection file (the NUL device among them).
struct Output {
  platform::StreamFile* file = nullptr;  // null: the shell's standard output
  void write(std::string_view bytes) const;
};

class Shell {
 public:
  explicit Shell(platform::FileSystem& fs);

  // Runs COMMAND.COM's command tail: "/C line" runs the line and returns
  // its status, "/K line" runs it and goes on with the prompt, anything
  // else starts the prompt.
  int run_command_tail(std::string_view tail);

  // One command line, redirections included. Returns the exit status:
  // a program's own, 0 for a built-in, 1 for an unknown command or a
  // redirection that cannot be opened.
  int run_line(std::string_view line);

  // A line given to the shell rather than read from a batch file: run as
  // above, and once it has ended, the drive lock that the batch cycle it
  // started left with this shell is let go of.
  int run_given_line(std::string_view line);

  // Runs a batch file line by line. `arguments[0]` is its name as typed.
  int run_batch(const std::string& dos_path, std::vector<std::string> arguments);

  // The prompt until the end of input or "exit".
  int run_interactive();

  // "C:\KARVO>": the current drive, its directory and ">".
  std::string prompt() const;

 private:
  struct PendingBatch {
    std::string path;
    std::vector<std::string> arguments;
  };

  // The steps of a line: its redirections opened, the command run with
  // them, the output file closed (false when it did not take everything).
  std::optional<Redirections> open_redirections(const RedirectedLine& line);
  int run_redirected(std::string_view command, Redirections& files);
  bool close_output(Redirections& files);

  int run_command(std::string_view command);
  int run_external(const std::string& word, const std::string& tail, bool call);
  void say(std::string_view text) const { out_.write(text); }

  // The built-ins, by their upper-case names; each takes the command tail.
  using Builtin = int (Shell::*)(std::string_view tail);
  struct BuiltinCommand {
    Builtin run;
    bool glued = false;  // also typed without a blank before "." or "\" ("cd..", "echo.")
  };
  static const std::map<std::string, BuiltinCommand, std::less<>>& builtins();
  // The built-in a command word names, and the tail it gets: "cd.." is CD
  // with the tail "..".
  std::optional<std::pair<Builtin, std::string>> find_builtin(const std::string& word,
                                                              std::string_view tail) const;

  int builtin_dir(std::string_view tail);
  // The entries DIR shows for its path: a directory's, or those matching a
  // name or pattern in its directory; nothing, after the message, when
  // none match.
  struct ListedEntries {
    std::string directory;  // where they are ("" for the current one)
    std::vector<platform::DirectoryEntry> entries;
  };
  std::optional<ListedEntries> entries_to_list(const std::string& path);
  void show_full_listing(const std::string& directory,
                         const std::vector<platform::DirectoryEntry>& shown, bool wide,
                         const std::function<void(const std::string&)>& text_out,
                         const std::function<void(const std::string&)>& line_out);
  int builtin_type(std::string_view tail);
  int builtin_ren(std::string_view tail);
  int builtin_copy(std::string_view tail);
  int copy_files(const std::vector<CopySource>& sources, const CopyTarget& to, bool ask);
  // A copy's destination that exists already: the source itself (skipped),
  // kept at the player's No, or overwritten (after All: without asking again).
  enum class ExistingDestination { is_the_source, keep, overwrite, overwrite_all };
  ExistingDestination overwrite_existing(const std::string& source, const std::string& destination,
                                         bool ask);
  int write_joined_copy(const std::string& target, const std::string& bytes);
  int builtin_cd(std::string_view tail);
  int builtin_echo(std::string_view tail);
  int builtin_pause(std::string_view tail);
  int builtin_cls(std::string_view tail);
  int builtin_exit(std::string_view tail);
  int builtin_rem(std::string_view tail);
  int builtin_call(std::string_view tail);
  int change_drive(char drive);

  // Asks "Overwrite NAME (Yes/No/All)?" until one of the three is typed
  // and returns 'Y', 'N' or 'A'; the end of input answers No, so nothing is
  // replaced unasked.
  char confirm_overwrite(const std::string& name);
  bool asks_before_overwrite() const { return interactive_ && batch_depth_ == 0; }

  platform::FileSystem& fs_;
  Output out_;
  platform::ChildStreams streams_;
  bool echo_on_ = true;
  bool interactive_ = false;
  bool exit_requested_ = false;
  int batch_depth_ = 0;
  std::optional<PendingBatch> chain_;  // a batch file that takes over the running one
  bool batch_broken_off_ = false;  // a program of the batch job was broken off
  // DOS's ERRORLEVEL: the exit code of the last program run; the shell's
  // own commands leave it as it is.
  std::optional<int> errorlevel_;
};

}  // namespace shell
