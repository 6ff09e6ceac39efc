#pragma once
// The command shell stand-in (COMMAND.COM): one command line after "/C",
// or an interactive prompt; the built-ins dir, type, ren, copy, cd, echo,
// cls, exit, drive changes, batch files and redirection. Programs are found and
// started through the platform, which also hands the DOS state on.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/process.h"

namespace platform {
class FileSystem;
}

namespace shell {

struct CopySource;
struct CopyTarget;

// Where a command's standard output goes: the shell's own standard output,
// a redirection file, or nowhere (NUL).
struct Output {
  std::FILE* file = nullptr;  // null: the shell's standard output
  bool discard = false;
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

  int run_command(std::string_view command);
  int run_external(const std::string& word, const std::string& tail, bool call);
  void say(std::string_view text) const { out_.write(text); }

  int builtin_dir(std::string_view tail);
  void show_full_listing(const std::string& directory,
                         const std::vector<platform::DirectoryEntry>& shown, bool wide,
                         const std::function<void(const std::string&)>& line_out);
  int builtin_type(std::string_view tail);
  int builtin_ren(std::string_view tail);
  int builtin_copy(std::string_view tail);
  int copy_files(const std::vector<CopySource>& sources, const CopyTarget& to, bool ask);
  // A copy's destination that exists already: the source itself (skipped),
  // kept at the player's No, or overwritten (after All: without asking again).
  enum class ExistingDestination { is_the_source, keep, overwrite, overwrite_all };
  ExistingDestination overwrite_existing(const std::filesystem::path& host_source, const std::string& destination,
                                         bool ask);
  int write_joined_copy(const std::string& target, const std::string& bytes);
  int builtin_cd(std::string_view tail);
  int builtin_echo(std::string_view tail);
  int builtin_pause();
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
};

}  // namespace shell
