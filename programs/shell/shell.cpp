/*
 * Turns a command tail or prompt input into commands and runs each one. A tail either yields one
 * line or leads into the prompt loop, and both hand their lines to run_given_line. Once a line's
 * redirections are in place, run_command picks drive change, built-in or external program, in that
 * order. Messages go through out_ and programs receive streams_, so both follow the redirections
 * in force at that moment.
 */
#include "programs/shell/shell.h"

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/run_time_error.h"
#include "platform/text_console.h"
#include "platform/words.h"
#include "programs/shell/command_text.h"

// The shell itself: its prompt, its command tail, and a command found as a
// drive change, a built-in or a program.
namespace shell {

using platform::RunTimeError;
using platform::WordBreaks;
using platform::split_words;

// The target is looked up on every call, so exchanging out_ around a command redirects everything
// it says.
void Output::write(std::string_view bytes) const {
  if (file == nullptr) {
    platform::write_text(bytes);
  } else {
    file->write(bytes);
  }
}

Shell::Shell(platform::FileSystem& fs) : fs_(fs) {}

std::string Shell::prompt() const {
  char drive = fs_.current_drive();
  return std::string(1, drive) + ":" + fs_.current_directory(drive) + ">";
}

// Options are recognised only at the start of a word, since anything else is skipped up to the
// next blank. With "/E:512 /C dir", the first word is passed over and " dir" is run.
int Shell::run_command_tail(std::string_view tail) {
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && is_blank(tail[i])) ++i;
    if (i + 1 < tail.size() && tail[i] == '/') {
      // Clearing bit 0x20 makes a lower-case letter a capital: 'c' (0x63) becomes 'C' (0x43).
      char option = static_cast<char>(tail[i + 1] & ~0x20);
      if (option == 'C' || option == 'K') {
        int status = run_given_line(tail.substr(i + 2));
        // After /K the prompt is skipped too if the line itself asked for the exit.
        if (option == 'C' || exit_requested_) return status;
        return run_interactive();
      }
    }
    // Other options (/E:, /P) and the shell's own path are of no use here.
    while (i < tail.size() && !is_blank(tail[i])) ++i;
  }
  return run_interactive();
}

int Shell::run_interactive() {
  // From here on asks_before_overwrite answers yes whenever no batch file is running.
  interactive_ = true;
  int status = 0;
  while (!exit_requested_) {
    if (echo_on_) platform::write_text(std::string(dos_line_end) + prompt());
    std::optional<std::string> line = platform::read_text_line();
    // End of input ends the loop like an exit, keeping the status of the last line run, or 0 if
    // there was none.
    if (!line) {
      platform::write_text(dos_line_end);
      break;
    }
    // A terminal shows what is typed; from a pipe or a file the command is
    // shown after its prompt, so that the output reads as a session.
    if (echo_on_ && !platform::standard_input_is_terminal()) platform::write_text(*line + dos_line_end);
    status = run_given_line(*line);
  }
  return status;
}

const std::map<std::string, Shell::BuiltinCommand, std::less<>>& Shell::builtins() {
  // The transparent std::less<> lets find_builtin look up a string_view without building a string.
  static const std::map<std::string, BuiltinCommand, std::less<>> table = {
      {"CALL", {&Shell::builtin_call}},       {"CD", {&Shell::builtin_cd, true}},
      {"CHDIR", {&Shell::builtin_cd, true}},  {"CLS", {&Shell::builtin_cls}},
      {"COPY", {&Shell::builtin_copy}},       {"DIR", {&Shell::builtin_dir}},
      {"ECHO", {&Shell::builtin_echo, true}}, {"EXIT", {&Shell::builtin_exit}},
      {"PAUSE", {&Shell::builtin_pause}},     {"REM", {&Shell::builtin_rem}},
      {"REN", {&Shell::builtin_ren}},         {"RENAME", {&Shell::builtin_ren}},
      {"TYPE", {&Shell::builtin_type}},
  };
  return table;
}

std::optional<std::pair<Shell::Builtin, std::string>> Shell::find_builtin(
    const std::string& word, std::string_view tail) const {
  const std::string name = to_upper(word);
  if (auto found = builtins().find(name); found != builtins().end()) {
    return std::pair{found->second.run, std::string(tail)};
  }
  // "cd..\Games" is no entry as a whole, so it is cut at index 2: "CD" is found, and the tail
  // becomes "..\Games", taken from the word as typed to keep its case.
  const std::size_t glue = name.find_first_of(".\\");
  if (glue == std::string::npos || glue == 0) return std::nullopt;
  auto found = builtins().find(std::string_view(name).substr(0, glue));
  if (found == builtins().end() || !found->second.glued) return std::nullopt;
  return std::pair{found->second.run, word.substr(glue) + std::string(tail)};
}

int Shell::run_command(std::string_view command) {
  CommandWord command_word = split_command(command);
  if (command_word.word.empty()) {
    if (trim(command_word.tail).empty()) return 0;
    say("Bad command or file name\r\n");
    return 1;
  }
  const std::string name = to_upper(command_word.word);
  // With anything but blanks after it, "C:" is not a drive change and goes on to the lookups
  // below.
  if (name.size() == 2 && name[1] == ':' && name[0] >= 'A' && name[0] <= 'Z' &&
      trim(command_word.tail).empty()) {
    return change_drive(name[0]);
  }
  // Built-ins come before programs: "echo.com" runs ECHO with the tail ".com", while "copy.exe" is
  // looked for as a program because COPY is not glued.
  if (auto builtin = find_builtin(command_word.word, command_word.tail)) {
    return (this->*builtin->first)(builtin->second);
  }
  return run_external(command_word.word, command_word.tail, false);
}

int Shell::run_external(const std::string& word, const std::string& tail, bool call) {
  std::optional<std::string> program;
  try {
    program = platform::find_program(fs_, word);
  } catch (const RunTimeError&) {
    // A name that cannot be a file name is just an unknown command.
  }
  if (!program) {
    say("Bad command or file name\r\n");
    return 1;
  }
  if (platform::executable_kind(fs_.resolve_existing(*program)) == platform::ExecutableKind::batch) {
    std::vector<std::string> arguments{word};
    for (std::string& argument : split_words(tail, WordBreaks::dos_arguments)) arguments.push_back(std::move(argument));
    // Only the request is stored here; the 0 does not mean that the new file has run.
    if (batch_depth_ > 0 && !call) {
      // Without CALL, the new batch file replaces the running one for good.
      chain_ = PendingBatch{*program, std::move(arguments)};
      return 0;
    }
    return run_batch(*program, std::move(arguments));
  }
  const int status = platform::run_program(fs_, *program, tail, streams_);
  // Reached only for a started program, so an unknown command or a batch file does not itself set
  // errorlevel_ here.
  errorlevel_ = status;
  if (status == platform::broken_off_status && batch_depth_ > 0) batch_broken_off_ = true;
  return status;
}

// A refused drive is reported by the message alone; the status is 0 either way.
int Shell::change_drive(char drive) {
  try {
    fs_.set_current_drive(drive);
  } catch (const RunTimeError&) {
    say("Invalid drive specification\r\n");
  }
  return 0;
}

}  // namespace shell
