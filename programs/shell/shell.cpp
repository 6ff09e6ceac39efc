#include "programs/shell/shell.h"

#include <cstdint>
#include <ctime>
#include <functional>

#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/run_time_error.h"
#include "platform/text_console.h"
#include "platform/words.h"
#include "programs/shell/batch_file.h"
#include "programs/shell/command_text.h"

namespace shell {
namespace {

using platform::RunTimeError;
using platform::StreamFile;
using platform::WildcardForm;
using platform::WordBreaks;
using platform::apply_rename_pattern;
using platform::directory_part;
using platform::has_wildcards;
using platform::last_component;
using platform::matches_wildcard;
using platform::split_words;

constexpr const char* dos_line_end = "\r\n";
// DIR /W: five names a line, sixteen columns each.
constexpr int wide_columns = 5;
constexpr std::size_t wide_column_width = 16;
std::string trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// What the shell says of a file it could not open: `missing` when the file
// or its directory is not there, else the error's own message.
std::string opening_failure(const RunTimeError& error, std::string_view missing) {
  const bool is_missing = error.code() == platform::error_code::file_not_found ||
                          error.code() == platform::error_code::path_not_found;
  return is_missing ? std::string(missing) : platform::error_message(error.code());
}

// "C:\KARVO\" + "WORLDS", "C:" + "WORLDS", "" + "WORLDS", "SUB" + "A.TXT".
std::string join_path(std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  char last = directory.back();
  if (last == '\\' || last == '/' || last == ':') return std::string(directory) + std::string(name);
  return std::string(directory) + "\\" + std::string(name);
}

std::string listed_directory(std::string_view directory) {
  return directory.empty() ? std::string(".") : std::string(directory);
}

// "1,234,567", as MS-DOS groups sizes.
std::string grouped(std::uintmax_t value) {
  std::string digits = std::to_string(value);
  std::string result;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
    result += digits[i];
  }
  return result;
}

std::string right_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string left_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// "        1 file(s) copied": the count right-aligned in nine columns.
std::string copied_message(int count) {
  return right_aligned(std::to_string(count), 9) + " file(s) copied" + dos_line_end;
}

// "mm-dd-yy  hh:mmx" of an entry's last write, blank when unknown.
std::string listing_time(const std::optional<platform::EntryFacts>& facts) {
  if (!facts) return std::string(17, ' ');
  const std::time_t seconds = facts->written;
  std::tm local{};
  if (std::tm* converted = std::localtime(&seconds)) local = *converted;
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d  %2d:%02d%c", (local.tm_mon + 1) % 100,
                local.tm_mday % 100, local.tm_year % 100, hour % 100, local.tm_min % 100,
                local.tm_hour < 12 ? 'a' : 'p');
  return text;
}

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

Arguments parse_arguments(std::string_view tail) {
  Arguments result;
  for (const std::string& token : split_words(tail, WordBreaks::dos_arguments)) {
    std::size_t slash = token.find('/');
    if (slash != 0) result.positional.push_back(token.substr(0, slash));
    while (slash != std::string::npos) {
      std::size_t next = token.find('/', slash + 1);
      std::string piece = token.substr(slash + 1, next == std::string::npos ? next : next - slash - 1);
      if (!piece.empty()) result.switches.push_back(to_upper(piece));
      slash = next;
    }
  }
  return result;
}

}  // namespace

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

int Shell::run_command_tail(std::string_view tail) {
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && is_blank(tail[i])) ++i;
    if (i + 1 < tail.size() && tail[i] == '/') {
      char option = static_cast<char>(tail[i + 1] & ~0x20);
      if (option == 'C' || option == 'K') {
        int status = run_given_line(tail.substr(i + 2));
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
  interactive_ = true;
  int status = 0;
  while (!exit_requested_) {
    if (echo_on_) platform::write_text(std::string(dos_line_end) + prompt());
    std::optional<std::string> line = platform::read_text_line();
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

// The files of one line's redirections; the output goes into the last
// output file named.
struct Redirections {
  std::optional<StreamFile> input;
  std::optional<StreamFile> output;
  std::string input_name;
  std::string output_name;
  bool output_appends = false;
};

namespace {

StreamFile open_stream(platform::FileSystem& fs, const std::string& name, StreamFile::Mode mode) {
  return is_nul_device(name) ? StreamFile::null_device(mode) : StreamFile(fs, name, mode);
}

}  // namespace

int Shell::run_line(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return 0;
  line.remove_prefix(start);
  if (line.front() == '@') line.remove_prefix(1);

  RedirectedLine redirected = split_redirections(line);
  if (redirected.missing_target) {
    say("Syntax error\r\n");
    return 1;
  }
  std::optional<Redirections> files = open_redirections(redirected);
  if (!files) return 1;
  int status = run_redirected(redirected.command, *files);
  if (!close_output(*files)) status = 1;
  return status;
}

// Every output target is created before the command runs, in the order
// written. Nothing, after the message, when a file cannot be opened.
std::optional<Redirections> Shell::open_redirections(const RedirectedLine& line) {
  Redirections files;
  try {
    if (line.input) {
      files.input = open_stream(fs_, *line.input, StreamFile::Mode::read);
      files.input_name = *line.input;
    }
  } catch (const RunTimeError& error) {
    say(opening_failure(error, "File not found") + dos_line_end);
    return std::nullopt;
  }
  for (const OutputRedirection& target : line.outputs) {
    try {
      files.output = open_stream(
          fs_, target.target, target.append ? StreamFile::Mode::append : StreamFile::Mode::replace);
    } catch (const RunTimeError&) {
      say("File creation error\r\n");
      return std::nullopt;
    }
    files.output_name = target.target;
    files.output_appends = target.append;
  }
  return files;
}

// The command with its streams put onto the files; a run-time error of a
// built-in is its message.
int Shell::run_redirected(std::string_view command, Redirections& files) {
  const Output saved_out = out_;
  const platform::ChildStreams saved_streams = streams_;
  // A DOS program opens the files itself, by these names, in the emulator.
  auto named = [](const std::string& name) { return is_nul_device(name) ? std::string("NUL") : name; };
  if (files.input) {
    streams_.input = files.input->descriptor();
    streams_.input_file = named(files.input_name);
  }
  if (files.output) {
    out_ = Output{&*files.output};
    streams_.output = files.output->descriptor();
    streams_.output_file = named(files.output_name);
    streams_.output_appends = files.output_appends;
  }
  int status = 1;
  try {
    status = run_command(command);
  } catch (const RunTimeError& error) {
    say(platform::error_message(error.code()) + dos_line_end);
    status = 1;
  } catch (const std::exception& error) {
    say(std::string(error.what()) + dos_line_end);
    status = 1;
  }
  out_ = saved_out;
  streams_ = saved_streams;
  return status;
}

bool Shell::close_output(Redirections& files) {
  if (!files.output) return true;
  try {
    files.output->close();
    return true;
  } catch (const RunTimeError& error) {
    platform::write_error_text("The output could not be written completely to " +
                               files.output_name + " (" + platform::error_message(error.code()) +
                               ")\r\n");
    return false;
  }
}

const std::map<std::string, Shell::BuiltinCommand, std::less<>>& Shell::builtins() {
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
  if (name.size() == 2 && name[1] == ':' && name[0] >= 'A' && name[0] <= 'Z' &&
      trim(command_word.tail).empty()) {
    return change_drive(name[0]);
  }
  if (auto builtin = find_builtin(command_word.word, command_word.tail)) {
    return (this->*builtin->first)(builtin->second);
  }
  return run_external(command_word.word, command_word.tail, false);
}

int Shell::builtin_cls(std::string_view) {
  say("\x1b[2J\x1b[H");
  return 0;
}

int Shell::builtin_exit(std::string_view) {
  exit_requested_ = true;
  return 0;
}

int Shell::builtin_rem(std::string_view) { return 0; }

int Shell::builtin_call(std::string_view tail) {
  CommandWord called = split_command(tail);
  if (called.word.empty()) return 0;
  return run_external(called.word, called.tail, true);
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
    if (batch_depth_ > 0 && !call) {
      // Without CALL, the new batch file replaces the running one for good.
      chain_ = PendingBatch{*program, std::move(arguments)};
      return 0;
    }
    return run_batch(*program, std::move(arguments));
  }
  const int status = platform::run_program(fs_, *program, tail, streams_);
  if (status == platform::broken_off_status && batch_depth_ > 0) batch_broken_off_ = true;
  return status;
}

int Shell::run_batch(const std::string& dos_path, std::vector<std::string> arguments) {
  const bool called = batch_depth_ > 0;
  const bool saved_echo = echo_on_;
  if (!called) echo_on_ = true;
  ++batch_depth_;
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{batch_depth_};

  BatchFile batch(fs_, dos_path);
  int status = 0;
  while (!exit_requested_) {
    std::optional<std::string> line;
    try {
      line = batch.next_line();
    } catch (const RunTimeError& error) {
      say(opening_failure(error, "Batch file missing") + dos_line_end);
      break;
    }
    if (!line) break;
    std::string text = substitute_parameters(*line, arguments);
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == ':') continue;  // empty line or label
    if (echo_on_ && text[start] != '@') say(dos_line_end + prompt() + text.substr(start) + dos_line_end);
    status = run_line(text);
    if (batch_broken_off_) {
      // The whole batch job ends, the files it chained to and its callers too.
      chain_.reset();
      break;
    }
    if (chain_) {
      batch = BatchFile(fs_, std::move(chain_->path));
      arguments = std::move(chain_->arguments);
      chain_.reset();
    }
  }
  if (!called) {
    echo_on_ = saved_echo;
    batch_broken_off_ = false;
  }
  return status;
}

int Shell::change_drive(char drive) {
  try {
    fs_.set_current_drive(drive);
  } catch (const RunTimeError&) {
    say("Invalid drive specification\r\n");
  }
  return 0;
}

int Shell::builtin_echo(std::string_view tail) {
  std::string text = trim(tail);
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

namespace {

// One entry of a full listing: name and extension in their columns, the
// size or <DIR>, the time it was written.
std::string listing_line(const platform::DirectoryEntry& entry, std::uintmax_t size,
                         const std::optional<platform::EntryFacts>& facts) {
  const std::size_t dot = entry.name.find('.');
  const std::string base = entry.name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : entry.name.substr(dot + 1);
  const std::string size_field =
      entry.is_directory ? left_aligned("<DIR>", 14) : right_aligned(grouped(size), 13) + " ";
  return left_aligned(base, 8) + " " + left_aligned(ext, 3) + " " + size_field +
         listing_time(facts);
}

// "TOWN.ZZT" or "[SUB]", as a wide listing shows an entry, in its column.
std::string wide_listing_field(const platform::DirectoryEntry& entry) {
  return left_aligned(entry.is_directory ? "[" + entry.name + "]" : entry.name, wide_column_width);
}

}  // namespace

// The listing with its header, the entries (one a line, or five a line
// when `wide`) and the totals; the entry lines and totals go through the
// paging of `line_out`.
void Shell::show_full_listing(const std::string& directory,
                              const std::vector<platform::DirectoryEntry>& shown, bool wide,
                              const std::function<void(const std::string&)>& line_out) {
  std::string shown_directory = to_upper(fs_.parse(listed_directory(directory)).to_string());
  say(std::string(" Volume in drive ") + shown_directory.front() + " has no label\r\n");
  say(" Directory of " + shown_directory + "\r\n\r\n");
  std::uintmax_t total = 0;
  int files = 0;
  int directories = 0;
  std::string wide_line;
  int in_wide_line = 0;
  for (const platform::DirectoryEntry& entry : shown) {
    std::optional<platform::EntryFacts> facts;
    try {
      facts = fs_.entry_facts(join_path(directory, entry.name));
    } catch (const RunTimeError&) {
    }
    const std::uintmax_t size = facts && !entry.is_directory ? facts->size : 0;
    if (wide) {
      wide_line += wide_listing_field(entry);
      if (++in_wide_line == wide_columns) {
        line_out(trim(wide_line));
        wide_line.clear();
        in_wide_line = 0;
      }
    } else {
      line_out(listing_line(entry, size, facts));
    }
    if (entry.is_directory) {
      ++directories;
    } else {
      ++files;
      total += size;
    }
  }
  if (!wide_line.empty()) line_out(trim(wide_line));
  line_out(right_aligned(std::to_string(files), 9) + " file(s) " + right_aligned(grouped(total), 14) + " bytes");
  if (const auto free = fs_.free_space(listed_directory(directory))) {
    line_out(right_aligned(std::to_string(directories), 9) + " dir(s)  " +
             right_aligned(grouped(*free), 14) + " bytes free");
  }
}

int Shell::builtin_dir(std::string_view tail) {
  Arguments arguments = parse_arguments(tail);
  bool bare = false;
  bool paged = false;
  bool wide = false;
  for (const std::string& option : arguments.switches) {
    if (option == "B") bare = true;
    if (option == "-B") bare = false;
    if (option == "W") wide = true;
    if (option == "-W") wide = false;
    if (option == "P") paged = true;
    if (option == "-P") paged = false;
  }
  const std::optional<ListedEntries> listed =
      entries_to_list(arguments.positional.empty() ? "." : arguments.positional.front());
  if (!listed) return 0;

  int lines = 0;
  auto line_out = [&](const std::string& text) {
    say(text + dos_line_end);
    if (paged && ++lines % 23 == 0) {
      platform::write_text("Press any key to continue . . .\r\n");
      if (!platform::read_text_key()) paged = false;
    }
  };
  if (bare) {
    for (const platform::DirectoryEntry& entry : listed->entries) line_out(entry.name);
    return 0;
  }
  show_full_listing(listed->directory, listed->entries, wide, line_out);
  return 0;
}

// A directory lists everything in it; a name or pattern lists what matches
// it in its directory ("dir town" also finds TOWN.ZZT). Messages go to
// standard error, so that a redirected listing holds names only.
std::optional<Shell::ListedEntries> Shell::entries_to_list(const std::string& path) {
  ListedEntries listed;
  std::string pattern = "*.*";
  platform::DirectoryListing listing;
  try {
    if (has_wildcards(last_component(path)) || !fs_.is_directory(path)) {
      listed.directory = directory_part(path);
      pattern = last_component(path);
      if (pattern.find('.') == std::string::npos) pattern += ".*";
    } else {
      listed.directory = path;
    }
    listing = fs_.list_directory(listed_directory(listed.directory));
  } catch (const RunTimeError&) {
    platform::write_error_text("File not found\r\n");
    return std::nullopt;
  }
  for (const std::string& skipped : listing.skipped) {
    platform::write_error_text("Not listed: \"" + skipped +
                               "\" has the DOS name of another file here; rename it to use it here\r\n");
  }
  for (const platform::DirectoryEntry& entry : listing.entries) {
    if (matches_wildcard(entry.name, pattern, WildcardForm::eight_three)) listed.entries.push_back(entry);
  }
  if (listed.entries.empty()) {
    platform::write_error_text("File not found\r\n");
    return std::nullopt;
  }
  return listed;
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
    platform::DirectoryListing listing = fs_.list_directory(listed_directory(directory));
    for (const platform::DirectoryEntry& entry : listing.entries) {
      if (entry.is_directory || !matches_wildcard(entry.name, pattern, WildcardForm::eight_three)) continue;
      matched = true;
      std::string new_name = apply_rename_pattern(entry.name, to);
      if (equals_ignoring_case(new_name, entry.name)) continue;
      std::string target = join_path(directory, new_name);
      // An existing file is never replaced; the next one is still renamed.
      if (new_name.empty() || fs_.exists(target)) {
        failed = true;
        continue;
      }
      try {
        fs_.rename(join_path(directory, entry.name), target);
      } catch (const RunTimeError&) {
        failed = true;
      }
    }
  } catch (const RunTimeError&) {
    failed = true;
  }
  if (!matched || failed) say("Duplicate file name or file not found\r\n");
  return 0;
}

char Shell::confirm_overwrite(const std::string& name) {
  for (;;) {
    platform::write_text("Overwrite " + name + " (Yes/No/All)?");
    std::optional<std::string> answer = platform::read_text_line();
    if (!answer) {
      platform::write_text(dos_line_end);
      return 'N';
    }
    std::string text = to_upper(trim(*answer));
    if (!text.empty() && (text[0] == 'Y' || text[0] == 'N' || text[0] == 'A')) return text[0];
  }
}

struct CopySource {
  std::string path;  // as the copy reaches it
  std::string name;  // its file name, for a target directory or pattern
};

// Where the copies go: NUL (read, not written), into a directory (also
// when no target is given: the current one), renamed by a pattern, or into
// one named file, which several sources are joined into, as DOS does.
struct CopyTarget {
  std::string name;
  bool to_nul = false;
  bool into_directory = false;
  bool by_pattern = false;
  bool joined = false;

  std::string destination_of(const CopySource& from) const {
    if (into_directory) return join_path(name, from.name);
    if (by_pattern) {
      return join_path(directory_part(name), apply_rename_pattern(from.name, last_component(name)));
    }
    return name;
  }
};

namespace {

// The files to copy: one file, the files matching a pattern, or every file
// of a directory; none when the source names nothing that can be read.
std::vector<CopySource> copy_sources(platform::FileSystem& fs, const std::string& source) {
  std::vector<CopySource> sources;
  try {
    std::string directory(directory_part(source));
    std::string pattern(last_component(source));
    bool listed = has_wildcards(pattern);
    if (!listed && fs.is_directory(source)) {
      directory = source;
      pattern = "*.*";
      listed = true;
    }
    if (listed) {
      for (const platform::DirectoryEntry& entry :
           fs.list_directory(listed_directory(directory)).entries) {
        if (!entry.is_directory && matches_wildcard(entry.name, pattern, WildcardForm::eight_three)) {
          sources.push_back({join_path(directory, entry.name), entry.name});
        }
      }
    } else if (fs.exists(source)) {
      sources.push_back({source, pattern});
    }
  } catch (const RunTimeError&) {
  }
  return sources;
}

CopyTarget copy_target(platform::FileSystem& fs, const std::string& target,
                       std::size_t source_count) {
  CopyTarget to;
  to.name = target;
  to.to_nul = !target.empty() && is_nul_device(target);
  to.into_directory = target.empty() || (!to.to_nul && fs.is_directory(target));
  to.by_pattern = !to.to_nul && !to.into_directory && has_wildcards(last_component(target));
  to.joined = !to.to_nul && !to.into_directory && !to.by_pattern && source_count > 1;
  return to;
}

// The target is replaced only once the whole copy is written.
void replace_file(platform::FileSystem& fs, const std::string& destination,
                  const std::string& bytes) {
  platform::ReplacingTextOutput out(fs, destination);
  out.write(bytes);
  out.commit();
}

}  // namespace

int Shell::builtin_copy(std::string_view tail) {
  Arguments arguments = parse_arguments(tail);
  bool ask = asks_before_overwrite();
  for (const std::string& option : arguments.switches) {
    if (option == "Y") ask = false;
    if (option == "-Y") ask = true;
  }
  if (arguments.positional.empty()) {
    say("Required parameter missing\r\n");
    return 0;
  }
  const std::string& source = arguments.positional[0];
  const std::string target = arguments.positional.size() > 1 ? arguments.positional[1] : "";

  const std::vector<CopySource> sources = copy_sources(fs_, source);
  if (sources.empty()) {
    say("File not found - " + source + dos_line_end + copied_message(0));
    return 0;
  }
  say(copied_message(copy_files(sources, copy_target(fs_, target, sources.size()), ask)));
  return 0;
}

// Copies each source to its destination, or joins them all into the one
// target; the number of files copied. A failure ends a joined copy, which
// then writes nothing, and skips just its file otherwise.
int Shell::copy_files(const std::vector<CopySource>& sources, const CopyTarget& to, bool ask) {
  int copied = 0;
  std::string joined_bytes;
  bool joined_any = false;
  for (const CopySource& from : sources) {
    const std::string destination = to.destination_of(from);
    try {
      if (!to.to_nul && fs_.exists(destination)) {
        // Only the first part of a joined copy asks: the rest go to the same file.
        const ExistingDestination existing =
            overwrite_existing(from.path, destination, ask && !joined_any);
        if (existing == ExistingDestination::is_the_source) continue;
        if (existing == ExistingDestination::keep) {
          if (to.joined) break;
          continue;
        }
        if (existing == ExistingDestination::overwrite_all) ask = false;
      }
      std::string bytes = platform::read_whole_file(fs_, from.path);
      if (to.to_nul) {
        ++copied;
        continue;
      }
      if (to.joined) {
        joined_bytes += bytes;
        joined_any = true;
        continue;
      }
      replace_file(fs_, destination, bytes);
      ++copied;
    } catch (const RunTimeError& error) {
      say(platform::error_message(error.code()) + " - " + destination + dos_line_end);
      if (to.joined) {
        joined_any = false;
        break;
      }
    }
  }
  if (to.joined && joined_any) copied = write_joined_copy(to.name, joined_bytes);
  return copied;
}

// What becomes of a destination that exists: never overwritten with
// itself, else overwritten, after the player's answer when `ask`.
Shell::ExistingDestination Shell::overwrite_existing(const std::string& source,
                                                     const std::string& destination, bool ask) {
  if (fs_.same_file(source, destination)) {
    say("File cannot be copied onto itself\r\n");
    return ExistingDestination::is_the_source;
  }
  if (!ask) return ExistingDestination::overwrite;
  switch (confirm_overwrite(destination)) {
    case 'N':
      return ExistingDestination::keep;
    case 'A':
      return ExistingDestination::overwrite_all;
    default:
      return ExistingDestination::overwrite;
  }
}

// The joined sources written as the one target: 1 file copied, or 0 when
// it cannot be written.
int Shell::write_joined_copy(const std::string& target, const std::string& bytes) {
  try {
    replace_file(fs_, target, bytes);
    return 1;
  } catch (const RunTimeError& error) {
    say(platform::error_message(error.code()) + " - " + target + dos_line_end);
    return 0;
  }
}

}  // namespace shell
