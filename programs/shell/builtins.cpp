/*
 * Carries out the commands that need little more than a message or one file system call. The
 * handlers take the text after their command word, still with its leading separator, and cut it up
 * themselves with trim, split_command or split_words. A refused or failed command is told through
 * say and still returns 0; only CALL passes on another result. State that outlives a command sits
 * in the Shell: the echo and exit flags here, the current directories behind fs_.
 */
#include "programs/shell/shell.h"

#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/text_console.h"
#include "platform/words.h"
#include "programs/shell/command_text.h"

// The small built-ins: CLS, EXIT, REM, CALL, ECHO, CD, PAUSE, TYPE and REN.
namespace shell {

using platform::RunTimeError;
using platform::WildcardForm;
using platform::WordBreaks;
using platform::apply_rename_pattern;
using platform::directory_part;
using platform::has_wildcards;
using platform::last_component;
using platform::matches_wildcard;
using platform::split_words;

int Shell::builtin_cls(std::string_view) {
  // The erase sequence leaves the cursor where it was, so the second sequence is needed to bring
  // it to the top left corner.
  say("\x1b[2J\x1b[H");
  return 0;
}

int Shell::builtin_exit(std::string_view) {
  // Ending is only requested: the handler returns normally, so its callers still finish their own
  // work.
  exit_requested_ = true;
  return 0;
}

int Shell::builtin_rem(std::string_view) { return 0; }

int Shell::builtin_call(std::string_view tail) {
  // The tail is itself a command line and is split again: " SETUP /X" gives the word "SETUP" and
  // the tail " /X". A CALL without a name does nothing.
  CommandWord called = split_command(tail);
  if (called.word.empty()) return 0;
  return run_external(called.word, called.tail, true);
}

int Shell::builtin_echo(std::string_view tail) {
  std::string text = trim(tail);
  // A tail of nothing but blanks asks for the state. A lone separator such as "," is not blank, so
  // it falls through to the last branch and prints an empty line.
  if (text.empty() && (tail.empty() || is_blank(tail.front()))) {
    say(echo_on_ ? "ECHO is on\r\n" : "ECHO is off\r\n");
  } else if (equals_ignoring_case(text, "OFF")) {
    echo_on_ = false;
  } else if (equals_ignoring_case(text, "ON")) {
    echo_on_ = true;
  } else {
    // The one separator after ECHO is not part of the text.
    say(std::string(tail.substr(1)) + dos_line_end);
  }
  return 0;
}

int Shell::builtin_cd(std::string_view tail) {
  std::string argument = trim(tail);
  // A drive alone, as in "CD D:", only shows that drive's directory and changes nothing. The
  // letter is put in upper case before it is looked up among the drives.
  if (argument.empty() || (argument.size() == 2 && argument[1] == ':')) {
    char drive = argument.empty() ? fs_.current_drive() : to_upper(argument)[0];
    if (fs_.drives().count(drive) == 0) {
      say("Invalid drive specification\r\n");
      return 0;
    }
    say(std::string(1, drive) + ":" + fs_.current_directory(drive) + dos_line_end);
    return 0;
  }
  try {
    fs_.change_directory(argument);
  } catch (const RunTimeError&) {
    say("Invalid directory\r\n");
  }
  return 0;
}

int Shell::builtin_pause(std::string_view) {
  say("Press any key to continue . . .");
  platform::read_text_key();
  say(dos_line_end);
  return 0;
}

// TYPE shows one text file, up to its end-of-file byte (Ctrl-Z) as DOS
// does.
int Shell::builtin_type(std::string_view tail) {
  std::vector<std::string> arguments = split_words(tail, WordBreaks::dos_arguments);
  if (arguments.empty()) {
    say("Required parameter missing\r\n");
    return 0;
  }
  if (arguments.size() > 1) {
    say("Too many parameters - " + arguments[1] + dos_line_end);
    return 0;
  }
  const std::string& file = arguments.front();
  if (has_wildcards(last_component(file))) {
    say("Invalid filename or file not found\r\n");
    return 0;
  }
  // The text is gathered whole before any is shown, so a read that fails halfway prints only the
  // error message.
  std::string bytes;
  try {
    if (fs_.is_directory(file)) {
      say("Access denied - " + file + dos_line_end);
      return 0;
    }
    platform::TextInput in(fs_, file);
    for (int c = in.get(); c >= 0; c = in.get()) bytes += static_cast<char>(c);
  } catch (const RunTimeError& error) {
    say(opening_failure(error, "File not found") + " - " + file + dos_line_end);
    return 0;
  }
  say(bytes);
  return 0;
}

int Shell::builtin_ren(std::string_view tail) {
  std::vector<std::string> arguments = split_words(tail, WordBreaks::dos_arguments);
  if (arguments.size() < 2) {
    say("Required parameter missing\r\n");
    return 0;
  }
  if (arguments.size() > 2) {
    // The message names the first surplus argument, here the third.
    say("Too many parameters - " + arguments[2] + dos_line_end);
    return 0;
  }
  const std::string& from = arguments[0];
  const std::string& to = arguments[1];
  // The new name stays in the source's directory: it takes no drive or path.
  if (to.find_first_of(":\\/") != std::string::npos) {
    say("Invalid parameter - " + to + dos_line_end);
    return 0;
  }
  const std::string directory(directory_part(from));
  const std::string pattern(last_component(from));
  bool matched = false;
  bool failed = false;
  try {
    // The names are listed once, before the first rename, so the loop goes by the directory as it
    // stood then.
    platform::DirectoryListing listing = fs_.list_directory(listed_directory(directory));
    for (const platform::DirectoryEntry& entry : listing.entries) {
      if (entry.is_directory || !matches_wildcard(entry.name, pattern, WildcardForm::eight_three)) continue;
      matched = true;
      std::string new_name = apply_rename_pattern(entry.name, to);
      // This must come before the exists test, where a file keeping its name would find itself and
      // count as a failure. It still counts as matched.
      if (equals_ignoring_case(new_name, entry.name)) continue;
      std::string target = join_path(directory, new_name);
      // An existing file is never replaced; the next one is still renamed.
      if (new_name.empty() || fs_.exists(target)) {
        failed = true;
        continue;
      }
      // Caught for each file, so one refused rename does not stop the rest; the outer handler
      // covers a listing that fails.
      try {
        fs_.rename(join_path(directory, entry.name), target);
      } catch (const RunTimeError&) {
        failed = true;
      }
    }
  } catch (const RunTimeError&) {
    failed = true;
  }
  // One message serves for no match and for any failure, and is shown once even when other files
  // were renamed.
  if (!matched || failed) say("Duplicate file name or file not found\r\n");
  return 0;
}

}  // namespace shell
